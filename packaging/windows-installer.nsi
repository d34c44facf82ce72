; The vextrel installer for 64-bit Windows. scripts/windows makes it with
; Debian's makensis from the folder it packs into the zip:
;   makensis -DVERSION=0.1.0 -DSOURCE=FOLDER -DOUTFILE=SETUP.exe packaging/windows-installer.nsi
; It installs for the user alone, with no administrator's rights, into
; %LOCALAPPDATA%\Programs\vextrel (a folder the user can write, where the
; program keeps its work files while a command runs), adds a Start-menu entry
; that starts it there, and an uninstaller that Settings' list of apps knows.

; A 64-bit installer, as the programs it installs: Windows on x64 runs it
; natively, and Wine needs no 32-bit side for it.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!ifndef VERSION | SOURCE | OUTFILE
  !error "VERSION, SOURCE and OUTFILE must be given (-DVERSION=... -DSOURCE=... -DOUTFILE=...)"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\vextrel"

Name "vextrel ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\vextrel"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "vextrel"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${SOURCE}\vextrel.exe"
  File "${SOURCE}\texto.exe"
  File "${SOURCE}\uuencode.com"
  File "${SOURCE}\uudecode.com"
  File "${SOURCE}\vextrel.ico"
  File "${SOURCE}\README.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; The shortcut starts the program in the folder set last: its own.
  CreateShortcut "$SMPROGRAMS\vextrel.lnk" "$INSTDIR\vextrel.exe" "" "$INSTDIR\vextrel.ico" 0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "vextrel"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vextrel.ico"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\vextrel.lnk"
  Delete "$INSTDIR\vextrel.exe"
  Delete "$INSTDIR\texto.exe"
  Delete "$INSTDIR\uuencode.com"
  Delete "$INSTDIR\uudecode.com"
  Delete "$INSTDIR\vextrel.ico"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; Only an empty folder goes: whatever the user put there stays.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
