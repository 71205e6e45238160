unit Shapes;

{ A unit with a class, strings, numbers,
  comments over lines and an assembler block. }

interface

uses SysUtils, Classes;

type
  TShape = class(TObject)
  private
    FName: string;
  public
    function Area: Double; virtual; abstract;
    property Name: string read FName write FName;
  end;

implementation

(* A comment in parentheses
   that runs over two lines *)
const
  Greeting = 'It''s '#13#10'here'#$41;
  Mask = $FF00;
  Ratio = 1.5E-3;
  Count = 12;

function Add(A, B: Integer): Integer; assembler;
asm
  MOV EAX, A   { add the two }
  ADD EAX, B   // result in EAX
  (* done *)
  @@Backend: NOP; MOV ECX, $end1
end;

BEGIN
  WriteLn('unterminated);
  if Count > 10 then Exit; // a remark
END.
