object MainForm: TMainForm
  Left = 192
  Top = 107
  Caption = 'Main window'#39's title'
  Color = $00FF00
  Font.Name = 'DejaVu Sans'
  { a note }
  object Button1: TButton
    Caption = 'OK'
    OnClick = Button1Click
  end
  inherited Panel: TPanel
    Items = <
      item
        Value = 1.25
      end>
  end
end
