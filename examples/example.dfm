object OrderEntryForm: TOrderEntryForm
  Left = 312
  Top = 148
  Width = 644
  Height = 471
  BorderIcons = [biSystemMenu, biMinimize]
  Caption = 'Order Entry - '#39'New'#39' customer'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  Position = poScreenCenter
  Scaled = False
  OnCloseQuery = FormCloseQuery
  OnCreate = FormCreate
  PixelsPerInch = 96
  TextHeight = 13
  object HeaderPanel: TPanel
    Left = 0
    Top = 0
    Width = 636
    Height = 41
    Align = alTop
    BevelOuter = bvNone
    TabOrder = 0
    object TitleLabel: TLabel
      Left = 12
      Top = 12
      Width = 137
      Height = 16
      Caption = 'Customer''s order'
      Font.Charset = DEFAULT_CHARSET
      Font.Color = $00804000
      Font.Height = -13
      Font.Name = 'Tahoma'
      Font.Style = [fsBold]
      ParentFont = False
    end
    object LogoImage: TImage
      Left = 588
      Top = 4
      Width = 32
      Height = 32
      Picture.Data = {
        07544269746D617076020000424D760200000000000076000000280000002000
        0000200000000100040000000000000200000000000000000000100000000000
        0000000080000080000000808000800000008000800080800000C0C0C0008080
        80000000FF0000FF000000FFFF00FF000000FF00FF00FFFF0000FFFFFF000000}
      Stretch = True
      Transparent = True
    end
  end
  object ItemsGrid: TStringGrid
    Left = 8
    Top = 49
    Width = 620
    Height = 297
    Anchors = [akLeft, akTop, akRight, akBottom]
    ColCount = 4
    DefaultRowHeight = 18
    FixedCols = 0
    RowCount = 2
    Options = [goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goEditing]
    TabOrder = 1
    ColWidths = (
      220
      120
      96
      160)
  end
  object PaymentGroup: TRadioGroup
    Left = 8
    Top = 354
    Width = 281
    Height = 73
    Caption = ' Payment '
    Columns = 2
    ItemIndex = 0
    Items.Strings = (
      'Invoice'
      'Credit card'
      'Cash on delivery'
      'Prepaid')
    TabOrder = 2
  end
  object DiscountEdit: TEdit
    Left = 304
    Top = 372
    Width = 73
    Height = 21
    Hint = 'Discount in percent, e.g. 2.5'
    ParentShowHint = False
    ShowHint = True
    TabOrder = 3
    Text = '0'
  end
  object OkButton: TButton
    Left = 464
    Top = 402
    Width = 75
    Height = 25
    Caption = '&OK'
    Default = True
    ModalResult = 1
    TabOrder = 4
  end
  object CancelButton: TButton
    Left = 553
    Top = 402
    Width = 75
    Height = 25
    Cancel = True
    Caption = 'Cancel'
    ModalResult = 2
    TabOrder = 5
  end
  object OrderTable: TTable
    DatabaseName = 'SHOP'
    TableName = 'orders.db'
    Left = 24
    Top = 392
    object OrderTableTotal: TCurrencyField
      FieldName = 'Total'
      DisplayFormat = '#,##0.00'
      MinValue = 0.01
      MaxValue = 99999.99
    end
  end
  object ActionList: TActionList
    Left = 56
    Top = 392
    object SaveAction: TAction
      Caption = '&Save'
      ShortCut = 16467
      OnExecute = SaveActionExecute
    end
  end
  object StatusBar: TStatusBar
    Left = 0
    Top = 433
    Width = 636
    Height = 19
    Panels = <
      item
        Width = 200
      end
      item
        Text = 'Ready'
        Width = 50
      end>
    SimplePanel = False
  end
end
