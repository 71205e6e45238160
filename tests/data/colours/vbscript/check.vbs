' Checks a value and reports it.
Option Explicit
Dim total, name
total = &HFF + &h10 + 42
name = "Ann ""the"" Smith" & " & co"
REM a comment in capitals
rem and one in small letters
If total > 100 Then
    MsgBox "big" ' trailing remark
ElseIf total = 0 Then
    Call Report(total)
End If
Remark = 1
Sub Report(ByVal n)
    Console.Echo n & "unterminated
End Sub
