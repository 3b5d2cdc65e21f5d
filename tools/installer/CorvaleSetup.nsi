; CorvaleSetup.exe: installs the four deliverables and registers the product.
; Built by makensis from the Windows build:
;   makensis -DBIN=<folder with the deliverables> -DVERSION=1.0.0.402 -DOUTFILE=CorvaleSetup.exe CorvaleSetup.nsi
; Silent installation: CorvaleSetup.exe /S   (optionally /D=<install folder>, last)
; Pinned site keys (see docs/security.md):
;   CorvaleSetup.exe /S /SITEKEYS=<file printed by corvale-seal --pin-reg> [/REQUIRESITEKEYS=1]
; (quote the file name when it holds blanks: /SITEKEYS="C:\Site Keys\site.reg").
; The .reg file is read here, not handed to the registry editor: only the
; site-key values and the RequireSiteKeys policy it holds are written, and a
; file with anything else ends the setup before anything is installed
; (exit code 2, the reason in a message box unless silent).

Unicode true
SetCompressor /SOLID lzma

!include "FileFunc.nsh"
!include "LogicLib.nsh"

!ifndef VERSION
  !define VERSION "0.0.0.0"
!endif
!ifndef OUTFILE
  !define OUTFILE "CorvaleSetup.exe"
!endif

!define PRODUCT "Corvale"
!define PUBLISHER "Tovarel"
!define INSTALL_KEY "Software\Tovarel\Corvale\corvale\Install"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Hestra Corvale"
!define PRODUCT_KEY "Software\Tovarel\Corvale\corvale"
!define SITE_KEYS_KEY "Software\Tovarel\Corvale\corvale\SiteKeys"
!define BASE64_CHARS "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/= "
!define HEX_CHARS "0123456789abcdefABCDEF"

Var SiteKeysFile     ; the /SITEKEYS= file, empty when not given
Var RequirePolicy    ; "", "0" or "1": RequireSiteKeys to set
Var RegProblem       ; the first problem found in the .reg file, empty when none

Name "${PRODUCT}"
Caption "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Tovarel\Corvale"
RequestExecutionLevel admin
ShowInstDetails show

VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} setup"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"

Page directory
Page instfiles

; $R9 = 1 when every character of $R0 is one of $R1, else 0.
Function OnlyCharsOf
  Push $R2
  Push $R3
  Push $R4
  Push $R5
  Push $R6
  Push $R7
  StrCpy $R9 1
  StrLen $R2 $R0
  StrLen $R3 $R1
  ${For} $R4 0 $R2
    ${If} $R4 == $R2
      ${Break}
    ${EndIf}
    StrCpy $R5 $R0 1 $R4
    StrCpy $R9 0
    ${For} $R6 0 $R3
      ${If} $R6 == $R3
        ${Break}
      ${EndIf}
      StrCpy $R7 $R1 1 $R6
      ${If} $R7 S== $R5
        StrCpy $R9 1
        ${Break}
      ${EndIf}
    ${Next}
    ${If} $R9 == 0
      ${Break}
    ${EndIf}
  ${Next}
  Pop $R7
  Pop $R6
  Pop $R5
  Pop $R4
  Pop $R3
  Pop $R2
FunctionEnd

; The value of option $R1 (e.g. "/SITEKEYS=") in the parameters $R0, in $R9;
; "" when absent. Takes /OPT=value, /OPT="value with blanks" and
; "/OPT=value with blanks" (as a program starting us with an argument list
; quotes it).
Function OptionValue
  Push $R2
  Push $R3
  Push $R4
  Push $R5
  Push $R6
  StrCpy $R9 ""
  StrLen $R2 $R0
  StrLen $R3 $R1
  ${For} $R4 0 $R2
    StrCpy $R5 $R0 $R3 $R4
    ${If} $R5 == $R1
      ; Quoted before the option or after the equals sign: up to the next quote.
      StrCpy $R6 " "
      ${If} $R4 > 0
        IntOp $R5 $R4 - 1
        StrCpy $R5 $R0 1 $R5
        ${If} $R5 == '"'
          StrCpy $R6 '"'
        ${EndIf}
      ${EndIf}
      IntOp $R4 $R4 + $R3
      StrCpy $R5 $R0 1 $R4
      ${If} $R5 == '"'
        StrCpy $R6 '"'
        IntOp $R4 $R4 + 1
      ${EndIf}
      ${Do}
        StrCpy $R5 $R0 1 $R4
        ${If} $R5 == ""
        ${OrIf} $R5 == $R6
          ${Break}
        ${EndIf}
        StrCpy $R9 "$R9$R5"
        IntOp $R4 $R4 + 1
      ${Loop}
      ${Break}
    ${EndIf}
  ${Next}
  Pop $R6
  Pop $R5
  Pop $R4
  Pop $R3
  Pop $R2
FunctionEnd

; Reads the .reg file $SiteKeysFile line by line. With $R8 = "write" the
; values are written, otherwise only checked; $RegProblem names the first
; line that is not what corvale-seal --pin-reg prints.
Function ReadSiteKeysFile
  StrCpy $RegProblem ""
  ClearErrors
  FileOpen $0 $SiteKeysFile r
  ${If} ${Errors}
    StrCpy $RegProblem "cannot read $SiteKeysFile"
    Return
  ${EndIf}
  StrCpy $1 ""     ; section: "", "keys" or "product"
  StrCpy $2 0      ; line number
  StrCpy $3 0      ; site-key values seen
  ${Do}
    ClearErrors
    FileRead $0 $4
    ${If} ${Errors}
      ${Break}
    ${EndIf}
    IntOp $2 $2 + 1
    ; The line without its line break.
    ${Do}
      StrCpy $5 $4 1 -1
      ${If} $5 == "$\r"
      ${OrIf} $5 == "$\n"
        StrCpy $4 $4 -1
      ${Else}
        ${Break}
      ${EndIf}
    ${Loop}
    StrCpy $5 $4 1
    ${If} $4 == ""
    ${OrIf} $5 == ";"
      ${Continue}
    ${EndIf}
    ${If} $2 == 1
      ${If} $4 S!= "Windows Registry Editor Version 5.00"
      ${AndIf} $4 S!= "REGEDIT4"
        StrCpy $RegProblem "line 1 is not a registry file header"
        ${Break}
      ${EndIf}
      ${Continue}
    ${EndIf}
    ${If} $4 == "[HKEY_LOCAL_MACHINE\${SITE_KEYS_KEY}]"
      StrCpy $1 "keys"
      ${Continue}
    ${EndIf}
    ${If} $4 == "[HKEY_LOCAL_MACHINE\${PRODUCT_KEY}]"
      StrCpy $1 "product"
      ${Continue}
    ${EndIf}
    ${If} $1 == "product"
      ${If} $4 S== '"RequireSiteKeys"=dword:00000001'
        ${If} $R8 == "write"
          WriteRegDWORD HKLM "${PRODUCT_KEY}" "RequireSiteKeys" 1
        ${EndIf}
        ${Continue}
      ${EndIf}
      ${If} $4 S== '"RequireSiteKeys"=dword:00000000'
        ${If} $R8 == "write"
          WriteRegDWORD HKLM "${PRODUCT_KEY}" "RequireSiteKeys" 0
        ${EndIf}
        ${Continue}
      ${EndIf}
    ${EndIf}
    ${If} $1 == "keys"
      ; "{GUID}"="KEY" or "{GUID}.2"="KEY"
      StrCpy $R3 0                 ; length of the name's ".2"
      StrCpy $5 $4 2 39
      ${If} $5 == ".2"
        StrCpy $R3 2
      ${EndIf}
      StrLen $6 $4
      StrCpy $5 $4 1 0
      IntOp $R4 39 + $R3
      StrCpy $7 $4 3 $R4
      StrCpy $8 $4 1 -1
      IntOp $R5 43 + $R3
      ${If} $6 > $R5
      ${AndIf} $5 == '"'
      ${AndIf} $7 == '"="'
      ${AndIf} $8 == '"'
        StrCpy $9 $4 38 1           ; the GUID
        IntOp $R6 38 + $R3
        StrCpy $R7 $4 $R6 1         ; the value name
        IntOp $6 $6 - $R5
        IntOp $R4 42 + $R3
        StrCpy $R0 $4 $6 $R4        ; the key
        ; {xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}
        StrCpy $5 $9 1 0
        StrCpy $7 $9 1 37
        StrCpy $8 "$5$7"
        StrCpy $5 $9 1 9
        StrCpy $8 "$8$5"
        StrCpy $5 $9 1 14
        StrCpy $8 "$8$5"
        StrCpy $5 $9 1 19
        StrCpy $8 "$8$5"
        StrCpy $5 $9 1 24
        StrCpy $8 "$8$5"
        StrCpy $R1 "${BASE64_CHARS}"
        Call OnlyCharsOf
        StrCpy $R2 $R9
        Push $R0
        StrCpy $R0 $9 36 1
        StrCpy $R1 "${HEX_CHARS}-"
        Call OnlyCharsOf
        Pop $R0
        ${If} $8 == "{}----"
        ${AndIf} $R9 == 1
        ${AndIf} $R2 == 1
        ${AndIf} $R0 != ""
          ${If} $R8 == "write"
            WriteRegStr HKLM "${SITE_KEYS_KEY}" "$R7" "$R0"
          ${EndIf}
          IntOp $3 $3 + 1
          ${Continue}
        ${EndIf}
      ${EndIf}
    ${EndIf}
    StrCpy $RegProblem "line $2 is not a pinned site key: $4"
    ${Break}
  ${Loop}
  FileClose $0
  ${If} $RegProblem == ""
  ${AndIf} $3 == 0
    StrCpy $RegProblem "no site key in $SiteKeysFile"
  ${EndIf}
FunctionEnd

Function .onInit
  ${GetParameters} $R0
  StrCpy $R1 "/SITEKEYS="
  Call OptionValue
  StrCpy $SiteKeysFile $R9
  StrCpy $R1 "/REQUIRESITEKEYS="
  Call OptionValue
  StrCpy $RequirePolicy $R9
  ${If} $RequirePolicy != ""
  ${AndIf} $RequirePolicy != "0"
  ${AndIf} $RequirePolicy != "1"
    MessageBox MB_ICONSTOP "/REQUIRESITEKEYS takes 0 or 1." /SD IDOK
    SetErrorLevel 2
    Quit
  ${EndIf}
  ${If} $SiteKeysFile != ""
    StrCpy $R8 "check"
    Call ReadSiteKeysFile
    ${If} $RegProblem != ""
      MessageBox MB_ICONSTOP "Site keys not taken: $RegProblem" /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Corvale"
  ; The deliverables are 32-bit programs: they read the 32-bit registry view.
  SetRegView 32
  SetOutPath "$INSTDIR"
  File "${BIN}\PontaraClient.dll"
  File "${BIN}\Corvale.dll"
  File "${BIN}\CorvaleAdm.exe"
  File "${BIN}\UnInstallCorvale.exe"

  WriteRegStr HKLM "${INSTALL_KEY}" "" "$INSTDIR"

  ${If} $SiteKeysFile != ""
    StrCpy $R8 "write"
    Call ReadSiteKeysFile
  ${EndIf}
  ${If} $RequirePolicy != ""
    WriteRegDWORD HKLM "${PRODUCT_KEY}" "RequireSiteKeys" $RequirePolicy
  ${EndIf}

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\CorvaleAdm.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\UnInstallCorvale.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\UnInstallCorvale.exe" /s'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd
