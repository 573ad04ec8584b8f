; Velora Zivov for Windows: a per-machine installer under Program Files, with its uninstaller.
; The configuration in %PROGRAMDATA%\Velora Zivov\velora.toml is written once and kept across
; updates and removals. makensis -DSTAGE=<folder of the files> -DOUT=<installer.exe>
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
Name "Velora Zivov"
OutFile "${OUT}"
InstallDir "$PROGRAMFILES64\Velora Zivov"
Icon "${STAGE}\resources\Velora_Zivov.ico"
UninstallIcon "${STAGE}\resources\Velora_Zivov.ico"

Section "Velora Zivov"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File /r /x velora.toml "${STAGE}\*.*"
  CreateDirectory "$APPDATA\Velora Zivov"
  SetOverwrite off
  SetOutPath "$APPDATA\Velora Zivov"
  File "${STAGE}\velora.toml"
  SetOverwrite on
!if /FileExists "${STAGE}\velora-zivov.exe"
  CreateDirectory "$SMPROGRAMS\Velora Zivov"
  CreateShortcut "$SMPROGRAMS\Velora Zivov\Velora Zivov.lnk" "$INSTDIR\velora-zivov.exe" "" "$INSTDIR\resources\Velora_Zivov.ico"
!endif
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\VeloraZivov" "DisplayName" "Velora Zivov"
  WriteRegStr HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\VeloraZivov" "UninstallString" "$\"$INSTDIR\uninstall.exe$\""
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  RMDir /r "$SMPROGRAMS\Velora Zivov"
  RMDir /r "$INSTDIR"
  DeleteRegKey HKLM "Software\Microsoft\Windows\CurrentVersion\Uninstall\VeloraZivov"
SectionEnd
