; The Quipworks setup program.  installer/make-package builds it: it stages
; the files named in installer/files.txt and writes files.nsh, the lists of
; File and Delete commands this script includes (and SIZE_KB), then runs
;   makensis -DFILES_NSH=<files.nsh> -DOUTFILE=<setup program>
;            -DVERSION=<1.10> -DVERSION_DOTTED=<1.10.0.0> -DLICENCE=<Quipworks.txt>
;            quipworks.nsi
; (the version from common/version.h, the licence the staged one).
;
; Pages: welcome, licence, folder, progress, and a finish page that offers to
; start Quipworks; the uninstaller asks, then shows its progress.
; Silent install: QuipworksSetup.exe /S [/D=C:\Some Folder]  (/D last, unquoted)
; Silent removal: Uninstall.exe /S

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include LogicLib.nsh
!include MUI2.nsh
!include "${FILES_NSH}"

!define PRODUCT "Quipworks"
!define PUBLISHER "Quipworks"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quipworks"
; Where the install records the time of each database it wrote.
!define DATA_KEY "Software\Quipworks\Installed data"

Name "${PRODUCT}"
Caption "${PRODUCT} ${VERSION} Setup"
UninstallCaption "${PRODUCT} ${VERSION} Uninstall"
BrandingText "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES\Quipworks"
; A second install goes where the first one went, unless /D says otherwise.
InstallDirRegKey HKLM "${UNINST_KEY}" "InstallLocation"

; The setup program's own version resource.
VIProductVersion "${VERSION_DOTTED}"
VIFileVersion "${VERSION_DOTTED}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) ${PUBLISHER}"
VIAddVersionKey /LANG=1033 "OriginalFilename" "QuipworksSetup.exe"

; The program's own icon for both, the details in the system's colours.
!define MUI_ICON "../resources/qwdesk.ico"
!define MUI_UNICON "../resources/qwdesk.ico"
!define MUI_ABORTWARNING
!define MUI_INSTFILESPAGE_COLORS "/windows"

!define MUI_WELCOMEPAGE_TEXT "This will install ${PRODUCT} ${VERSION}, the joke database manager, on your computer.$\r$\n$\r$\nYour jokes and settings are kept in your own folders (Documents\Quipworks and the application data folder), so installing again, upgrading or uninstalling leaves them alone.$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME
!define MUI_LICENSEPAGE_TEXT_TOP "The licences of the parts Quipworks includes go into its folder licences (Help > About > Licences)."
!insertmacro MUI_PAGE_LICENSE "${LICENCE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; The progress page stays until Next, so what was done can be read.
!define MUI_FINISHPAGE_NOAUTOCLOSE
!define MUI_FINISHPAGE_RUN "$INSTDIR\qwdesk.exe"
!define MUI_FINISHPAGE_RUN_TEXT "&Run ${PRODUCT}"
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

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

; While Quipworks runs, Windows keeps its program and libraries in use: an
; install would leave old and new files mixed, an uninstall files that no
; uninstaller knows of.  So both wait until it is closed, or give up without
; touching anything (silently, at once, with exit status 2).
!macro QW_NOT_RUNNING WHAT
  ${Do}
    FindWindow $0 "QWDESK"
    ${If} $0 == 0
      ${ExitDo}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Quipworks is running.  Close it, then click Retry to ${WHAT}." /SD IDCANCEL IDRETRY +2
    Abort "Quipworks is running"
  ${Loop}
!macroend

Section "Quipworks"
  SetShellVarContext all
  !insertmacro QW_NOT_RUNNING "install"
  !insertmacro QW_INSTALL_FILES
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateDirectory "$SMPROGRAMS\Quipworks"
  CreateShortcut "$SMPROGRAMS\Quipworks\Quipworks.lnk" "$INSTDIR\qwdesk.exe" "" "$INSTDIR\qwdesk.exe" 0

  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "Quipworks"
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\qwdesk.exe,0"
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "EstimatedSize" ${SIZE_KB}
SectionEnd

; Removes exactly the files the install put there, and their folders once
; they are empty: settings under %APPDATA% and the user's own databases
; (among them the sample's copy in Documents\Quipworks) stay.
Section "Uninstall"
  SetShellVarContext all
  !insertmacro QW_NOT_RUNNING "remove it"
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
