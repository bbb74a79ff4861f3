; The Windows installer of ピコミル (makensis, from packaging/windows/CMakeLists.txt).
; Defines from the build: VERSION, VERSION_MAJOR, VERSION_MINOR, LISTS (the folder holding
; install.nsh and uninstall.nsh, written with the zip's folder) and OUTFILE.
; /S installs silently, /D=folder (last on the command line) chooses the folder; the uninstaller
; takes /S too. Neither changes anything while the program runs: with /S they exit with 2.
Unicode true
; Wine here is 64-bit only, where a 32-bit installer exits 0 having installed nothing; and the
; program is 64-bit, at home under Program Files rather than Program Files (x86).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define APP_NAME "ピコミル"
!define APP_EXE "pikomiru.exe"
!define UNINSTALL_EXE "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pikomiru"
!define APP_KEY "Software\Classes\Applications\${APP_EXE}"
; "Open with" only: the .bmp type's default program stays whatever the user had.
!define BMP_KEY "Software\Classes\.bmp"
!define OPEN_WITH_KEY "${BMP_KEY}\OpenWithList\${APP_EXE}"
; The mutex the running program holds (src/platform/win32/Instance.cpp).
!define RUNNING_MUTEX "PikomiruRunning"

Name "${APP_NAME}"
Caption "${APP_NAME} ${VERSION} セットアップ"
UninstallCaption "${APP_NAME} アンインストール"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Pikomiru"
BrandingText "${APP_NAME} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1041 "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=1041 "FileDescription" "${APP_NAME} セットアップ"
VIAddVersionKey /LANG=1041 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1041 "LegalCopyright" "© Pikomiru developers"

!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TITLE "${APP_NAME}のセットアップ"
!define MUI_WELCOMEPAGE_TEXT "ビットマップ (.bmp) を表示するプログラム ${APP_NAME} ${VERSION} をインストールします。$\r$\n$\r$\n続けるには [次へ] をクリックしてください。"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; No "start the program" box: started from here it would run elevated, as the installer does, and
; Windows keeps the user's own Explorer from dropping files onto an elevated window.
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

Var Leftovers ; the installed files the uninstaller could not remove, one a line

; Waits until no copy of the program runs, asking the user to close it (retry or cancel). Silent, or
; cancelled, the setup ends with exit code 2 having changed nothing.
!macro WAIT_FOR_PROGRAM_TO_END un
Function ${un}waitForProgramToEnd
  check:
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${RUNNING_MUTEX}") p .r0'
    StrCmp $0 0 done
    System::Call 'kernel32::CloseHandle(p r0)'
    IfSilent quit
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${APP_NAME} が実行中です。$\r$\n${APP_NAME} を終了してから [再試行] をクリックしてください。" /SD IDCANCEL IDRETRY check
  quit:
    SetErrorLevel 2
    Quit
  done:
FunctionEnd
!macroend
!insertmacro WAIT_FOR_PROGRAM_TO_END ""
!insertmacro WAIT_FOR_PROGRAM_TO_END "un."

; An installed file, and a folder of them (uninstall.nsh): a file that stays is reported.
!macro RemoveFile name
  Delete "$INSTDIR\${name}"
  IfFileExists "$INSTDIR\${name}" 0 +2
    StrCpy $Leftovers "$Leftovers$\r$\n${name}"
!macroend
!macro RemoveFolder name
  RMDir "$INSTDIR\${name}"
!macroend

; Deletes a key only when nothing is left in it, neither a subkey nor a value: /ifempty alone would
; take a key's values with it.
!macro DeleteKeyIfEmpty key
  ClearErrors
  EnumRegKey $0 HKLM "${key}" 0
  ${IfNot} ${Errors}
  ${AndIf} $0 == ""
    EnumRegValue $0 HKLM "${key}" 0
    ${If} $0 == ""
      DeleteRegKey HKLM "${key}"
    ${EndIf}
  ${EndIf}
!macroend

Function .onInit
  SetRegView 64
  SetShellVarContext all
  Call waitForProgramToEnd
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
  ; This is the copy in %TEMP% (or a run with _?=): the first process has returned already.
  Call un.waitForProgramToEnd
FunctionEnd

Section "${APP_NAME}" SecProgram
  SectionIn RO
  !include "${LISTS}/install.nsh"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINSTALL_EXE}"

  CreateShortcut "$SMPROGRAMS\${APP_NAME}.lnk" "$INSTDIR\${APP_EXE}" "" "$INSTDIR\${APP_EXE}" 0

  ; The program under "Open with" for bitmaps, nothing more. Whether .bmp's key is the installer's
  ; own is kept (across installs over an older one), so that the uninstaller removes only that.
  ReadRegDWORD $1 HKLM "${UNINSTALL_KEY}" "CreatedBmpKey"
  ClearErrors
  EnumRegKey $0 HKLM "${BMP_KEY}" 0
  ${If} ${Errors}
    StrCpy $1 1
  ${EndIf}
  WriteRegStr HKLM "${APP_KEY}" "FriendlyAppName" "${APP_NAME}"
  WriteRegStr HKLM "${APP_KEY}\SupportedTypes" ".bmp" ""
  WriteRegStr HKLM "${APP_KEY}\DefaultIcon" "" "$INSTDIR\${APP_EXE},0"
  WriteRegStr HKLM "${APP_KEY}\shell\open\command" "" '"$INSTDIR\${APP_EXE}" "%1"'
  WriteRegStr HKLM "${OPEN_WITH_KEY}" "" ""

  ; Programs and Features.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "VersionMajor" ${VERSION_MAJOR}
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "VersionMinor" ${VERSION_MINOR}
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Pikomiru developers"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${APP_EXE},0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALL_EXE}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALL_EXE}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${If} $1 == 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "CreatedBmpKey" 1
  ${EndIf}
  ; In KiB, as Programs and Features shows it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $2 $3
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  StrCpy $Leftovers ""
  !include "${LISTS}/uninstall.nsh"
  ; A file that stays (held open by another program) keeps everything else: the uninstaller, the
  ; shortcut and the Add/Remove entry, so that the user can uninstall again once it is free.
  ${If} $Leftovers != ""
    DetailPrint "削除できなかったファイル:$Leftovers"
    MessageBox MB_OK|MB_ICONSTOP "次のファイルを削除できませんでした。使用しているプログラムを終了してから、もう一度アンインストールしてください。$\r$\n$INSTDIR$Leftovers" /SD IDOK
    SetErrorLevel 2
    Abort "${APP_NAME} をアンインストールできませんでした。"
  ${EndIf}
  Delete "$INSTDIR\${UNINSTALL_EXE}"
  ; Only when empty: files the user put there stay, and so does their folder.
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\${APP_NAME}.lnk"

  DeleteRegKey HKLM "${OPEN_WITH_KEY}"
  !insertmacro DeleteKeyIfEmpty "${BMP_KEY}\OpenWithList"
  ReadRegDWORD $1 HKLM "${UNINSTALL_KEY}" "CreatedBmpKey"
  ${If} $1 == 1
    !insertmacro DeleteKeyIfEmpty "${BMP_KEY}"
  ${EndIf}
  DeleteRegKey HKLM "${APP_KEY}"
  ; Last, once everything else has gone.
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
