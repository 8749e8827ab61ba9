; The setup program of TQ5 Report for Windows. scripts/windows-setup.sh gathers the files into a
; staging folder and calls makensis with:
;   /DVERSION=<program version>  /DSTAGE=<staging folder>  /DOUTFILE=<setup program>
; Silent with /S (for administrators), /D=<folder> chooses the installation folder.
; The setup runs as administrator: it makes the data folder below the common application data
; folder and gives the computer's users the right to change it, so that the database and the
; settings the program makes there can be written by whoever starts it. It never starts the
; program itself, which would then make them as the administrator's.
; The uninstaller removes the program and its Start-menu entry, never the data folder (the
; user's database, reports and settings), and the maker's folder under Program Files when
; nothing else is left in it.

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!define NAME "TQ5 Report"
!define COMPANY "Kestrom GmbH"
!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TQ5Report"

Name "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${COMPANY}\${NAME}"
InstallDirRegKey HKLM "${UNINSTKEY}" "InstallLocation"
BrandingText "${NAME} ${VERSION}"

!include "MUI2.nsh"
!include "x64.nsh"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "French"

Function .onInit
  ${If} ${RunningX64}
    SetRegView 64
  ${EndIf}
  !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Program" SecProgram
  SectionIn RO
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The data folder, changeable by every user of the computer: the group Users by its well-known
  ; SID, which every Windows language knows (its name is "Users", "Benutzer", "Utilisateurs", ...);
  ; inherited by the files and folders the program makes in it.
  CreateDirectory "$APPDATA\${COMPANY}\TQ5Report"
  nsExec::ExecToLog 'icacls "$APPDATA\${COMPANY}\TQ5Report" /grant *S-1-5-32-545:(OI)(CI)M'
  Pop $0
  DetailPrint "icacls: $0"

  CreateDirectory "$SMPROGRAMS\${NAME}"
  CreateShortcut "$SMPROGRAMS\${NAME}\${NAME}.lnk" "$INSTDIR\TQ5Report.exe"
  CreateShortcut "$SMPROGRAMS\${NAME}\Uninstall ${NAME}.lnk" "$INSTDIR\Uninstall.exe"

  WriteRegStr HKLM "${UNINSTKEY}" "DisplayName" "${NAME}"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTKEY}" "Publisher" "${COMPANY}"
  WriteRegStr HKLM "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\TQ5Report.exe"
  WriteRegStr HKLM "${UNINSTKEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTKEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTKEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  ; Only what the setup put there: the files it installed, listed at build time.
  !include "${STAGE}.files.nsh"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  ; The maker's folder above it, only when it is empty (another program of the maker may live there).
  RMDir "$PROGRAMFILES64\${COMPANY}"
  Delete "$SMPROGRAMS\${NAME}\${NAME}.lnk"
  Delete "$SMPROGRAMS\${NAME}\Uninstall ${NAME}.lnk"
  RMDir "$SMPROGRAMS\${NAME}"
  DeleteRegKey HKLM "${UNINSTKEY}"
SectionEnd
