{ Corvane example: a small Object Pascal unit }
unit Shapes;

{$MODE DELPHI}{$H+}

interface

uses
  SysUtils, Classes;

type
  TShapeKind = (skCircle, skSquare, skTriangle);

  TShape = class(TObject)
  private
    FName: string;
    FKind: TShapeKind;
    FSize: Double;
    procedure SetSize(const Value: Double);
  protected
    function GetArea: Double; virtual; abstract;
  public
    constructor Create(const AName: string; AKind: TShapeKind);
    destructor Destroy; override;
    property Name: string read FName write FName;
    property Size: Double read FSize write SetSize default 0;
    property Area: Double read GetArea;
  end;

  TCircle = class(TShape)
  protected
    function GetArea: Double; override;
  end;

const
  Greeting = 'It''s a shape';
  CrLf = #13#10;
  Mask = $00FF;
  Scale = 1.5e-3;

function Describe(Shape: TShape): string;

implementation

(* Multi-line comment
   spanning lines *)

constructor TShape.Create(const AName: string; AKind: TShapeKind);
begin
  inherited Create;
  FName := AName;
  FKind := AKind;
end;

destructor TShape.Destroy;
begin
  inherited;
end;

procedure TShape.SetSize(const Value: Double);
begin
  if Value < 0 then
    raise EArgumentException.Create('Size must be >= 0');
  FSize := Value;
end;

function TCircle.GetArea: Double;
begin
  Result := Pi * Sqr(Size / 2);
end;

function Describe(Shape: TShape): string;
var
  I: Integer;
begin
  Result := Shape.Name + ': ' + FormatFloat('0.00', Shape.Area) + CrLf;
  for I := 1 to 3 do
    Result := Result + '*';
  // Count bits the fast way
  asm
    mov EAX, Mask
    and EAX, 0FFH
  end;
end;

exports
  Describe index 1 name 'Describe';

end.
