; The Quipworks setup program.  installer/make-package builds it: it stages
; the files named in installer/files.txt and writes files.nsh, the lists of
; File and Delete commands this script includes (and SIZE_KB), then runs
;   makensis -DFILES_NSH=<files.nsh> -DOUTFILE=<setup program> quipworks.nsi
;
; Silent install: QuipworksSetup.exe /S [/D=C:\Some Folder]  (/D last, unquoted)
; Silent removal: Uninstall.exe /S

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include LogicLib.nsh
!include "${FILES_NSH}"

!define PRODUCT "Quipworks"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quipworks"
; Where the install records the time of each database it wrote.
!define DATA_KEY "Software\Quipworks\Installed data"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Quipworks"
; A second install goes where the first one went, unless /D says otherwise.
InstallDirRegKey HKLM "${UNINST_KEY}" "InstallLocation"
ShowInstDetails show
ShowUninstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; Writes one database file unless one is already there: a file left by an
; earlier install may hold jokes the user saved into it.  The time of a file
; written here is recorded, so the uninstaller can tell it still is ours.
!macro QW_DATA_FILE RELPATH SOURCE
  ${IfNot} ${FileExists} "$INSTDIR\${RELPATH}"
    File "${SOURCE}"
    GetFileTime "$INSTDIR\${RELPATH}" $0 $1
    WriteRegStr HKLM "${DATA_KEY}" "${RELPATH}" "$0 $1"
  ${Else}
    DetailPrint "Kept $INSTDIR\${RELPATH}"
  ${EndIf}
!macroend

; Sets $R0 to 1 when a database file the install wrote has changed since
; (another time, or no record of it), leaves $R0 alone otherwise.  A file that
; is gone counts as unchanged.
!macro QW_DATA_CHANGED RELPATH
  ${If} ${FileExists} "$INSTDIR\${RELPATH}"
    ReadRegStr $2 HKLM "${DATA_KEY}" "${RELPATH}"
    GetFileTime "$INSTDIR\${RELPATH}" $0 $1
    ${If} "$0 $1" != $2
      StrCpy $R0 1
    ${EndIf}
  ${EndIf}
!macroend

Section "Quipworks"
  SetShellVarContext all
  !insertmacro QW_INSTALL_FILES
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateDirectory "$SMPROGRAMS\Quipworks"
  CreateShortcut "$SMPROGRAMS\Quipworks\Quipworks.lnk" "$INSTDIR\qwdesk.exe" "" "$INSTDIR\qwdesk.exe" 0

  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "Quipworks"
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "Quipworks"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "1.0"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\qwdesk.exe"
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

; Removes exactly the files the install put there, and their folders once
; they are empty: settings under %APPDATA% and the user's own databases stay.
Section "Uninstall"
  SetShellVarContext all
  !insertmacro QW_UNINSTALL_FILES
  Delete "$INSTDIR\Uninstall.exe"
  !insertmacro QW_UNINSTALL_FOLDERS
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\Quipworks\Quipworks.lnk"
  RMDir "$SMPROGRAMS\Quipworks"
  DeleteRegKey HKLM "${DATA_KEY}"
  DeleteRegKey /ifempty HKLM "Software\Quipworks"
  DeleteRegKey HKLM "${UNINST_KEY}"
SectionEnd
