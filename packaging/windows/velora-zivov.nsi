; Velora Zivov for Windows: a per-machine installer under Program Files, with its uninstaller.
; The configuration in %PROGRAMDATA%\Velora Zivov\velora.toml is written once and kept across
; updates and removals; that folder holds the machine's shared data, writable by the Users group.
;   makensis -DSTAGE=<folder of the files> -DOUT=<installer.exe> -DVERSION=<x.y>
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
Name "Velora Zivov"
OutFile "${OUT}"
InstallDir "$PROGRAMFILES64\Velora Zivov"
Icon "${STAGE}\resources\Velora_Zivov.ico"
UninstallIcon "${STAGE}\resources\Velora_Zivov.ico"
VIProductVersion "${VERSION}.0.0"
VIAddVersionKey "ProductName" "Velora Zivov"
VIAddVersionKey "FileDescription" "Velora Zivov, entraîneur de dictées"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Velora Zivov"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VeloraZivov"

Section "Velora Zivov"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  ; Without velora.toml beside them, the programs take the machine's configuration and data.
  File /r /x velora.toml "${STAGE}\*.*"
  CreateDirectory "$APPDATA\Velora Zivov"
  SetOverwrite off
  SetOutPath "$APPDATA\Velora Zivov"
  File "${STAGE}\velora.toml"
  SetOverwrite on
  ; Every pupil's account writes its results there: modify rights for BUILTIN\Users (by its SID,
  ; whatever the language of Windows), inherited by what is created inside.
  nsExec::ExecToLog 'icacls "$APPDATA\Velora Zivov" /grant *S-1-5-32-545:(OI)(CI)M /T /Q'
  Pop $0
  CreateDirectory "$SMPROGRAMS\Velora Zivov"
  CreateShortcut "$SMPROGRAMS\Velora Zivov\Velora Zivov.lnk" "$INSTDIR\velora-zivov.exe" "" "$INSTDIR\resources\Velora_Zivov.ico"
  CreateShortcut "$SMPROGRAMS\Velora Zivov\Désinstaller Velora Zivov.lnk" "$INSTDIR\uninstall.exe"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Velora Zivov"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\resources\Velora_Zivov.ico"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\uninstall.exe$\""
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\uninstall.exe$\" /S"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The machine's data and configuration stay: results are the school's, not the program's.
Section "Uninstall"
  SetShellVarContext all
  RMDir /r "$SMPROGRAMS\Velora Zivov"
  RMDir /r "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
