{ Syntax highlighting }
procedure TForm1.Button1Click(Sender: TObject);
var
  Number, I, X: Integer;
begin
  Number := 123456;
  Caption := 'The Number is' + #32 + IntToStr(Number);
  for I := 0 to Number do
  begin
    Inc(X);
    X := X + 1.0 - $5E + 1.5e-3 + 2E+10 + 1..10;
  end;
  {$R+}
  asm
    mov AX, 1234H   { comment } {$R-} (* c *) // line
    mov Number, AX  'str' #13 $FF @@lbl
  end;
  asm (* open
  still *) mov
  {$IFDEF X
  continued} and
  end;
  {$R-}
end;
type
  T = class
    property Count: Integer read FCount write SetCount index 1 default 0 stored True nodefault;
    property P readonly writeonly implements I; read write
    property Q { c } read F;
  end;
exports
  Foo index 1 name 'Foo',
  Bar name 'B'; name index
procedure X; external 'lib' name 'x'; stdcall; overload; deprecated; platform;
package contains requires Package CONTAINS
(*)still comment*) (**) (.x.) <> <= >= := ^ @ @@
end1 Beginning BEGIN _x a_ as1 do_ eNd
#13#10#$0D#$ $ $FFz 12abc 1.) 5.e 7..9 3e 4e+ 4+
'It''s' 'open
{ { nested } } x }
