Attribute VB_Name = "InvoiceReport"
' Invoice report: reads a comma-separated order file, totals each
' customer's orders and writes a plain-text summary next to it.
Option Explicit

Private Const TAX_RATE As Double = 0.08
Private Const REPORT_WIDTH As Integer = 60
Private Const SEPARATOR As String = ","

Private Type OrderLine
    Customer As String
    Item As String
    Quantity As Long
    UnitPrice As Currency
    Ordered As Date
End Type

Private Orders() As OrderLine
Private OrderCount As Long

Public Function LoadOrders(ByVal FileName As String) As Long
    Dim FileNo As Integer
    Dim Record As String
    Dim Fields As Variant

    On Error GoTo Failed
    OrderCount = 0
    FileNo = FreeFile
    Open FileName For Input As #FileNo
    Do While Not EOF(FileNo)
        Line Input #FileNo, Record
        If Len(Trim$(Record)) > 0 And Left$(Record, 1) <> "#" Then
            Fields = Split(Record, SEPARATOR)
            ReDim Preserve Orders(OrderCount)
            With Orders(OrderCount)
                .Customer = Trim$(Fields(0))
                .Item = Trim$(Fields(1))
                .Quantity = CLng(Fields(2))
                .UnitPrice = CCur(Fields(3))
                .Ordered = CDate(Fields(4))
            End With
            OrderCount = OrderCount + 1
        End If
    Loop
    Close #FileNo
    LoadOrders = OrderCount
    Exit Function

Failed:
    MsgBox "Cannot read """ & FileName & """: " & Err.Description, vbExclamation
    LoadOrders = -1
End Function

Private Function LineTotal(Order As OrderLine) As Currency
    LineTotal = Order.Quantity * Order.UnitPrice * (1 + TAX_RATE)
End Function

' Orders placed before the cut-off date count towards last year.
Private Function IsCurrentYear(Order As OrderLine) As Boolean
    IsCurrentYear = Order.Ordered >= #1/1/2024#
End Function

Public Sub WriteSummary(ByVal FileName As String)
    Dim FileNo As Integer, I As Long, J As Long
    Dim Total As Currency, GrandTotal As Currency
    Dim Done() As Boolean

    If OrderCount = 0 Then Exit Sub
    ReDim Done(OrderCount - 1)
    FileNo = FreeFile
    Open FileName For Output As #FileNo
    Print #FileNo, "Summary of " & OrderCount & " order lines, " & Format$(Now, "yyyy-mm-dd")
    Print #FileNo, String$(REPORT_WIDTH, "=")

    For I = 0 To OrderCount - 1
        If Not Done(I) Then
            Total = 0
            For J = I To OrderCount - 1
                If StrComp(Orders(J).Customer, Orders(I).Customer, vbTextCompare) = 0 Then
                    If IsCurrentYear(Orders(J)) Then Total = Total + LineTotal(Orders(J))
                    Done(J) = True
                End If
            Next J
            Print #FileNo, Left$(Orders(I).Customer & Space$(40), 40); _
                Format$(Total, "#,##0.00")
            GrandTotal = GrandTotal + Total
        End If
    Next I

    Print #FileNo, String$(REPORT_WIDTH, "-")
    Print #FileNo, "Total"; Tab(41); Format$(GrandTotal, "#,##0.00")
    Close #FileNo
End Sub

Rem Entry point when the module is run on its own.
Public Sub Main()
    Dim Source As String
    Source = Command$
    If Source = "" Then Source = App.Path & "\orders.csv"
    Select Case LoadOrders(Source)
        Case -1
            Exit Sub
        Case 0
            MsgBox "No orders in " & Source, vbInformation
        Case Else
            WriteSummary Source & ".txt"
            Debug.Print "Wrote "; Source & ".txt"; " at "; Time
    End Select
End Sub
