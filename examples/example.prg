***************************************************************
* Customer order report
* Collects the open orders of every active customer, totals
* them by region and prints a summary to the screen.
***************************************************************
#DEFINE MAX_ROWS    500
#DEFINE REPORT_TITLE "Open orders by region"

SET TALK OFF
SET SAFETY OFF
SET EXACT ON
SET CENTURY ON
SET DELETED ON

PRIVATE nTotal, nCount, dCutoff
PUBLIC gcUser
gcUser = "admin"
dCutoff = {^2004-01-01}
nTotal = 0
nCount = 0

DIMENSION aRegions[10, 2]
STORE 0 TO aRegions

IF !OpenTables()
   WAIT WINDOW "Tables could not be opened" NOWAIT
   RETURN .F.
ENDIF

SELECT customer
SET ORDER TO TAG custid
SCAN FOR customer.active .AND. !EMPTY(customer.region)
   SELECT orders
   SEEK customer.custid
   DO WHILE orders.custid == customer.custid .AND. !EOF()
      IF orders.odate >= dCutoff .AND. .NOT. orders.shipped
         nTotal = nTotal + orders.amount * (1 + orders.taxrate / 100)
         nCount = nCount + 1
         =AddToRegion(customer.region, orders.amount)
      ENDIF
      SKIP
   ENDDO
   SELECT customer
ENDSCAN

IF nCount > MAX_ROWS
   WAIT WINDOW 'Too many rows: ' + ALLTRIM(STR(nCount)) TIMEOUT 2
ENDIF

CLEAR
@ 1, 2 SAY REPORT_TITLE
@ 2, 2 SAY "Prepared for " + gcUser + " on " + DTOC(DATE())
@ 4, 2 SAY "Orders:"
@ 4, 20 SAY nCount PICTURE "99,999"
@ 5, 2 SAY "Total:"
@ 5, 20 SAY nTotal PICTURE "9,999,999.99"

FOR i = 1 TO ALEN(aRegions, 1)
   IF !EMPTY(aRegions[i, 1])
      ? PADR(aRegions[i, 1], 12), aRegions[i, 2]
   ENDIF
ENDFOR

DO CASE
CASE nTotal = 0
   ? "Nothing is open."
CASE nTotal < 1000.50
   ? [A quiet month.]
OTHERWISE
   ? "Busy month: " + TRANSFORM(nTotal, "@Z 9,999,999.99")
ENDCASE

CLOSE DATABASES
RETURN .T.

*--------------------------------------------------------------
PROCEDURE OpenTables
   LOCAL lOk
   lOk = .T.
   IF !USED("customer")
      USE customer IN 0 SHARED    && opened once per session
   ENDIF
   IF !USED("orders")
      USE orders IN 0 SHARED ORDER custid
   ENDIF
   lOk = USED("customer") .AND. USED("orders")
   RETURN lOk
ENDPROC

*--------------------------------------------------------------
FUNCTION AddToRegion
   PARAMETERS cRegion, nAmount
   LOCAL nRow
   nRow = ASCAN(aRegions, cRegion)
   IF nRow = 0
      nRow = ASCAN(aRegions, .F.)
      IF nRow = 0
         RETURN .F.
      ENDIF
      aRegions[nRow] = cRegion
   ENDIF
   nRow = ASUBSCRIPT(aRegions, nRow, 1)
   aRegions[nRow, 2] = aRegions[nRow, 2] + nAmount
   RETURN .T.
ENDFUNC
