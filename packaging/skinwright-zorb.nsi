; The Windows installer: a per-user installation that needs no administrator
; rights. scripts/build-windows.sh builds it with Debian's makensis:
;
;   makensis -DVERSION=3.14 -DSOURCE=<folder> -DFILES=<list.nsh>
;            -DPUBLISHER=<makers' name> -DICON=<program.ico> -DOUTFILE=<setup.exe>
;            skinwright-zorb.nsi
;
; SOURCE is the program folder as staged for the installer: no "portable"
; marker, so the installed program works in %LOCALAPPDATA%\Skinwright Zorb\,
; never in the folder it is installed in. FILES defines SZ_FILES, the one
; list of that folder's files: the installer copies them and the uninstaller
; deletes them by name, so it removes what we put there and nothing else.
;
;   setup.exe /S [/SISDEFAULT] [/D=<folder>]
;
; /S installs silently with the defaults: the program is offered under
; "Open with" for .sis files and pictures, but made the default for .sis only
; with /SISDEFAULT (or the component ticked). /D= must come last, unquoted.

!macro Require NAME
  !ifndef ${NAME}
    !error "${NAME} is not defined: see the comment at the top"
  !endif
!macroend
!insertmacro Require VERSION
!insertmacro Require SOURCE
!insertmacro Require FILES
!insertmacro Require PUBLISHER
!insertmacro Require OUTFILE
!insertmacro Require ICON

Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!include FileFunc.nsh
!include Integration.nsh
!include LogicLib.nsh
!include MUI2.nsh
!include Sections.nsh
!include "${FILES}"

; Per user: the shell folders ($SMPROGRAMS, $LOCALAPPDATA) are the user's
; own (SetShellVarContext current, the default) and every key is in HKCU.
!define PROGRAM "SkinwrightZorb.exe"
!define SHORTCUT "$SMPROGRAMS\Skinwright Zorb.lnk"
; Where the program works when it is not portable (see README-windows.txt).
!define WORK_FOLDER "$LOCALAPPDATA\Skinwright Zorb"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\SkinwrightZorb"
!define CLASSES "Software\Classes"
!define PROGID "SkinwrightZorb.Theme"
!define APPLICATION "${CLASSES}\Applications\${PROGRAM}"
!define OPEN_COMMAND '"$INSTDIR\${PROGRAM}" "%1"'
; The value of the uninstall key that keeps the .sis default we replaced.
!define SIS_DEFAULT_BEFORE "SisDefaultBefore"

; VERSION is "major.minor" or longer; the file's version wants four numbers.
!searchparse "${VERSION}.0.0" "" V_MAJOR "." V_MINOR "." V_PATCH "."
VIProductVersion "${V_MAJOR}.${V_MINOR}.${V_PATCH}.0"
VIAddVersionKey ProductName "Skinwright Zorb"
VIAddVersionKey ProductVersion "${VERSION}"
VIAddVersionKey CompanyName "${PUBLISHER}"
VIAddVersionKey FileDescription "Skinwright Zorb ${VERSION} Setup"
VIAddVersionKey FileVersion "${VERSION}"
VIAddVersionKey LegalCopyright "${PUBLISHER}"

Name "Skinwright Zorb ${VERSION}"
BrandingText "Skinwright Zorb ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Skinwright Zorb"
; An update goes where the last installation went.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

; The programs' own icon (ICON, drawn at build time) on both.
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_SMALLDESC
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM}"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; The file types the program opens: .sis (its themes) may become its own,
; the pictures it imports are only offered under "Open with".
!macro PICTURE_TYPES DO
  !insertmacro ${DO} ".bmp"
  !insertmacro ${DO} ".jpg"
  !insertmacro ${DO} ".jpeg"
  !insertmacro ${DO} ".gif"
  !insertmacro ${DO} ".png"
!macroend
!macro OfferPictureType TYPE
  WriteRegStr HKCU "${APPLICATION}\SupportedTypes" "${TYPE}" ""
  WriteRegStr HKCU "${CLASSES}\${TYPE}\OpenWithList\${PROGRAM}" "" ""
!macroend
!macro WithdrawPictureType TYPE
  DeleteRegKey HKCU "${CLASSES}\${TYPE}\OpenWithList\${PROGRAM}"
  DeleteRegKey /ifempty HKCU "${CLASSES}\${TYPE}\OpenWithList"
  DeleteRegKey /ifempty HKCU "${CLASSES}\${TYPE}"
!macroend

; FOLDER is "" or a folder of the program's with a trailing '\'.
!macro InstallFile FOLDER NAME
  SetOutPath "$INSTDIR\${FOLDER}"
  File "${SOURCE}\${FOLDER}${NAME}"
!macroend
!macro RemoveFile FOLDER NAME
  Delete "$INSTDIR\${FOLDER}${NAME}"
!macroend
; Only when empty: what the user put there stays.
!macro RemoveFolder FOLDER
  RMDir "$INSTDIR\${FOLDER}"
!macroend

; The user's work folder holds their own companion files under the names of
; ours: installed there, the uninstaller would delete them.
!macro RefuseWorkFolder
  ${If} $INSTDIR == "${WORK_FOLDER}"
    MessageBox MB_ICONSTOP|MB_OK "'$INSTDIR' is where Skinwright Zorb keeps your work; choose another folder for the program." /SD IDOK
    Abort
  ${EndIf}
!macroend

Function .onVerifyInstDir
  ${If} $INSTDIR == "${WORK_FOLDER}"
    Abort
  ${EndIf}
FunctionEnd

Section "Skinwright Zorb" SecProgram
  SectionIn RO
  !insertmacro RefuseWorkFolder
  SetOutPath "$INSTDIR"
  !insertmacro SZ_FILES InstallFile
  ; The shortcut's working folder is the output folder.
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\${PROGRAM}"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Skinwright Zorb"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  SectionGetSize ${SecProgram} $0  ; in KiB, as EstimatedSize counts
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0

  ; "Open with": a file type of our own for themes, and the program itself
  ; for every type it opens.
  WriteRegStr HKCU "${CLASSES}\${PROGID}" "" "Skinwright Zorb theme"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\DefaultIcon" "" "$INSTDIR\${PROGRAM},0"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\shell\open\command" "" '${OPEN_COMMAND}'
  WriteRegNone HKCU "${CLASSES}\.sis\OpenWithProgids" "${PROGID}"
  WriteRegStr HKCU "${APPLICATION}" "FriendlyAppName" "Skinwright Zorb"
  WriteRegStr HKCU "${APPLICATION}\shell\open\command" "" '${OPEN_COMMAND}'
  WriteRegStr HKCU "${APPLICATION}\SupportedTypes" ".sis" ""
  !insertmacro PICTURE_TYPES OfferPictureType
  ${NotifyShell_AssocChanged}
SectionEnd

Section /o "Open .sis files with Skinwright Zorb" SecSisDefault
  ReadRegStr $0 HKCU "${CLASSES}\.sis" ""
  ; Kept for the uninstaller to put back; an update leaves the first kept.
  ${If} $0 != "${PROGID}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "${SIS_DEFAULT_BEFORE}" $0
  ${EndIf}
  WriteRegStr HKCU "${CLASSES}\.sis" "" "${PROGID}"
  ${NotifyShell_AssocChanged}
SectionEnd

; After the sections: it names one.
Function .onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/SISDEFAULT" $1
  ${IfNot} ${Errors}
    SectionSetFlags ${SecSisDefault} ${SF_SELECTED}
  ${EndIf}
FunctionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "The program, its converters and assets, a Start menu shortcut, and 'Open with' for .sis files and pictures."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecSisDefault} "Make Skinwright Zorb the program that opens .sis files when you double-click one."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Section "Uninstall"
  !insertmacro SZ_FILES RemoveFile
  !insertmacro SZ_FOLDERS RemoveFolder
  ; The program writes this beside itself at its first start (hidden, system).
  Delete "$INSTDIR\${PROGRAM}.manifest"
  Delete "$INSTDIR\Uninstall.exe"
  ; Never /r: what the user put in the folder stays, and the folder with it.
  RMDir "$INSTDIR"
  Delete "${SHORTCUT}"

  ; The .sis default only while it is still ours.
  ReadRegStr $0 HKCU "${CLASSES}\.sis" ""
  ${If} $0 == "${PROGID}"
    ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "${SIS_DEFAULT_BEFORE}"
    ${If} $1 != ""
      WriteRegStr HKCU "${CLASSES}\.sis" "" $1
    ${Else}
      DeleteRegValue HKCU "${CLASSES}\.sis" ""
    ${EndIf}
  ${EndIf}
  DeleteRegValue HKCU "${CLASSES}\.sis\OpenWithProgids" "${PROGID}"
  ; /ifempty: only keys that hold nothing of anyone else's (no value, no
  ; subkey) go.
  DeleteRegKey /ifempty HKCU "${CLASSES}\.sis\OpenWithProgids"
  DeleteRegKey /ifempty HKCU "${CLASSES}\.sis"
  !insertmacro PICTURE_TYPES WithdrawPictureType
  DeleteRegKey HKCU "${CLASSES}\${PROGID}"
  DeleteRegKey HKCU "${APPLICATION}"
  ${NotifyShell_AssocChanged}
  ; Last: while it is there, the uninstaller has not finished.
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
