; CorvaleSetup.exe: installs the four deliverables and registers the product.
; Built by makensis from the Windows build:
;   makensis -DBIN=<folder with the deliverables> -DVERSION=1.0.0.402 -DOUTFILE=CorvaleSetup.exe CorvaleSetup.nsi
; Silent installation: CorvaleSetup.exe /S   (optionally /D=<install folder>, last)

Unicode true
SetCompressor /SOLID lzma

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

Section "Corvale"
  ; The deliverables are 32-bit programs: they read the 32-bit registry view.
  SetRegView 32
  SetOutPath "$INSTDIR"
  File "${BIN}\PontaraClient.dll"
  File "${BIN}\Corvale.dll"
  File "${BIN}\CorvaleAdm.exe"
  File "${BIN}\UnInstallCorvale.exe"

  WriteRegStr HKLM "${INSTALL_KEY}" "" "$INSTDIR"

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
