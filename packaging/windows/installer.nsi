; The Windows installer of Vimbrot and its uninstaller. makensis compiles it
; when CPack packs the NSIS package (cmake --build <tree> --target package),
; with the defines of NSIS.template.in.
;
; Whom the game is installed for is chosen on the first page, or by a switch:
;   /CurrentUser  into %LOCALAPPDATA%\Programs\Vimbrot, its Add/Remove entry
;                 in HKCU, no administrator rights needed;
;   /AllUsers     into Program Files\Vimbrot, its entry in HKLM.
; Without either, the choice is the installed game's (so that an upgrade
; replaces it where it is), else the current user: a silent install (/S)
; needs no prompt. The installer asks Windows for nothing at its start
; (asInvoker); for all users it starts itself again with administrator
; rights when it does not have them. /Desktop adds a desktop shortcut.
;
; The Add/Remove key carries no version, so the next version's installer
; finds this one and replaces it. Vimbrot 1.0's installer (made by CPack's
; own script, all users only) left "...\Uninstall\Vimbrot 1.0" and its record
; "Software\Orvo\Vimbrot 1.0" in HKLM; an install for all users replaces
; that too.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vimbrot"
!define LEGACY_UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vimbrot 1.0"
!define LEGACY_RECORD_KEY "Software\Orvo\Vimbrot 1.0"
!define MAKER_KEY "Software\Orvo"
; The game's own key: the best score and the settings, the player's.
!define GAME_KEY "Software\Orvo\Vimbrot"
; Exit code when all users were asked for and administrator rights were not
; given (ERROR_ELEVATION_REQUIRED).
!define NO_ADMIN_EXIT 740

Name "Vimbrot"
OutFile "${OUTFILE}"
BrandingText "Vimbrot ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=1033 "CompanyName" "Orvo"
VIAddVersionKey /LANG=1033 "FileDescription" "Vimbrot Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "InternalName" "setup"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COPYRIGHT}"
VIAddVersionKey /LANG=1033 "OriginalFilename" "${OUTFILE_NAME}"
VIAddVersionKey /LANG=1033 "ProductName" "Vimbrot"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"

Var Mode        ; AllUsers or CurrentUser
Var Params      ; the command line's parameters
Var DirGiven    ; 1 when /D= named the folder
Var WantDesktop ; 1 for a desktop shortcut
Var PlayDir     ; the game's "Start in"
Var ModeMe
Var ModeAll
Var DesktopBox

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

Page custom ModePage ModePageLeave
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Run Vimbrot"
!define MUI_FINISHPAGE_RUN_FUNCTION RunGame
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; The files an install puts in its folder, for the upgrade and the uninstaller.
!macro DELETE_INSTALLED dir
  Delete "${dir}\vimbrot.exe"
  Delete "${dir}\README.txt"
  Delete "${dir}\LICENSE.txt"
  Delete "${dir}\Uninstall.exe"
!macroend

; Deletes a registry key that holds no subkey and no value, not even a
; default one; a key with anything in it stays. (EnumRegValue names the
; default value "" too, and flags an error when there is no value at all.)
!macro DELETE_EMPTY_KEY root key
  Push $R0
  ClearErrors
  EnumRegKey $R0 ${root} "${key}" 0
  ${IfNot} ${Errors}
  ${AndIf} $R0 == ""
    EnumRegValue $R0 ${root} "${key}" 0
    ${If} $R0 == ""
      ClearErrors
      ReadRegStr $R0 ${root} "${key}" ""
      ${If} ${Errors}
        DeleteRegKey /ifempty ${root} "${key}"
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ClearErrors
  Pop $R0
!macroend

; Starts this program again with administrator rights (Windows asks the
; player), hands it the parameters in $0, waits for it and ends with its exit
; code. "/Elevated" tells the new start not to ask again when it still lacks
; the rights. NSIS takes /D= and the uninstaller's _?= (its folder) off the
; command line, so they are given again, last, as they must be.
!macro RESTART_ELEVATED un
Function ${un}RestartElevated
  StrCpy $0 "/Elevated $0"
  !if "${un}" == "un."
    StrCpy $0 "$0 _?=$INSTDIR"
  !else
    ${If} $DirGiven == 1
      StrCpy $0 "$0 /D=$INSTDIR"
    ${EndIf}
  !endif
  ; SHELLEXECUTEINFOW as 64-bit Windows lays it out: each "i 0" after nShow
  ; and dwHotKey pads the next pointer to 8 bytes. 0x40 asks for the process.
  System::Call '*(&l4, i 0x40, p $HWNDPARENT, w "runas", w "$EXEPATH", w r0, p 0, i 1, i 0, p 0, p 0, p 0, p 0, i 0, i 0, p 0, p 0) p .r1'
  System::Call 'shell32::ShellExecuteExW(p r1) i .r2'
  ${If} $2 = 0
    System::Free $1
    IfSilent +2
      MessageBox MB_OK|MB_ICONSTOP "Installing or removing Vimbrot for all users needs administrator rights, which were not given."
    SetErrorLevel ${NO_ADMIN_EXIT}
    Quit
  ${EndIf}
  System::Call '*$1(i, i, p, p, p, p, p, i, i, p, p, p, p, i, i, p, p .r3)'
  System::Free $1
  HideWindow
  System::Call 'kernel32::WaitForSingleObject(p r3, i -1) i'
  System::Call 'kernel32::GetExitCodeProcess(p r3, *i .r4) i'
  System::Call 'kernel32::CloseHandle(p r3) i'
  SetErrorLevel $4
  Quit
FunctionEnd

; For all users: goes on when this process has administrator rights, else
; starts again with them (parameters in $0).
Function ${un}NeedAdmin
  System::Call 'shell32::IsUserAnAdmin() i .r1'
  ${If} $1 = 0
    ClearErrors
    ${GetOptions} $Params "/Elevated" $1
    ${If} ${Errors}
      Call ${un}RestartElevated
    ${EndIf}
    IfSilent +2
      MessageBox MB_OK|MB_ICONSTOP "Vimbrot was started with administrator rights but does not have them."
    SetErrorLevel ${NO_ADMIN_EXIT}
    Quit
  ${EndIf}
FunctionEnd
!macroend
!insertmacro RESTART_ELEVATED ""
!insertmacro RESTART_ELEVATED "un."

; The shell folders, the registry root (SHCTX) and the default folder of
; $Mode.
Function ApplyMode
  ${If} $Mode == AllUsers
    SetShellVarContext all
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == ""
      ReadRegStr $0 HKLM "${LEGACY_RECORD_KEY}" ""
    ${EndIf}
    ${If} $0 == ""
      StrCpy $0 "$PROGRAMFILES64\Vimbrot"
    ${EndIf}
  ${Else}
    SetShellVarContext current
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == ""
      ; FOLDERID_UserProgramFiles, %LOCALAPPDATA%\Programs unless moved.
      GetKnownFolderPath $0 {5CD7AEE2-2219-4A67-B85D-6C9CE15660CB}
      ${If} $0 == ""
        StrCpy $0 "$LOCALAPPDATA\Programs"
      ${EndIf}
      StrCpy $0 "$0\Vimbrot"
    ${EndIf}
  ${EndIf}
  ${If} $DirGiven != 1
    StrCpy $INSTDIR $0
  ${EndIf}
FunctionEnd

Function .onInit
  ${GetParameters} $Params
  StrCpy $DirGiven 0
  ${If} $INSTDIR != ""
    StrCpy $DirGiven 1
  ${EndIf}
  StrCpy $Mode ""
  ClearErrors
  ${GetOptions} $Params "/CurrentUser" $0
  ${IfNot} ${Errors}
    StrCpy $Mode CurrentUser
  ${EndIf}
  ClearErrors
  ${GetOptions} $Params "/AllUsers" $0
  ${IfNot} ${Errors}
    StrCpy $Mode AllUsers
  ${EndIf}
  ${If} $Mode == ""
    ; Where the game is installed now: the player's own install first.
    StrCpy $Mode CurrentUser
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == ""
      ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
      ReadRegStr $1 HKLM "${LEGACY_RECORD_KEY}" ""
      ReadRegStr $2 HKLM "${LEGACY_UNINSTALL_KEY}" "UninstallString"
      ${If} "$0$1$2" != ""
        StrCpy $Mode AllUsers
      ${EndIf}
    ${EndIf}
  ${EndIf}
  StrCpy $WantDesktop 0
  ClearErrors
  ${GetOptions} $Params "/Desktop" $0
  ${IfNot} ${Errors}
    StrCpy $WantDesktop 1
  ${EndIf}
  Call ApplyMode
  ${If} ${Silent}
  ${AndIf} $Mode == AllUsers
    StrCpy $0 $Params
    Call NeedAdmin
  ${EndIf}
FunctionEnd

Function ModePage
  !insertmacro MUI_HEADER_TEXT "Who will play Vimbrot?" "Install it for yourself alone, or for everyone who uses this computer."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateRadioButton} 0 8u 100% 12u "Only for &me"
  Pop $ModeMe
  ${NSD_CreateLabel} 12u 21u -12u 18u "Into your own AppData\Local\Programs folder. No administrator rights needed."
  Pop $0
  ${NSD_CreateRadioButton} 0 46u 100% 12u "For &everyone who uses this computer"
  Pop $ModeAll
  ${NSD_CreateLabel} 12u 59u -12u 18u "Into Program Files. Windows asks for administrator rights."
  Pop $0
  ${NSD_CreateCheckBox} 0 96u 100% 12u "Put a shortcut on the &desktop"
  Pop $DesktopBox
  ${If} $Mode == AllUsers
    ${NSD_Check} $ModeAll
  ${Else}
    ${NSD_Check} $ModeMe
  ${EndIf}
  ${If} $WantDesktop == 1
    ${NSD_Check} $DesktopBox
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function ModePageLeave
  ${NSD_GetState} $DesktopBox $0
  StrCpy $WantDesktop 0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $WantDesktop 1
  ${EndIf}
  ${NSD_GetState} $ModeAll $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $Mode AllUsers
    StrCpy $0 "/AllUsers $Params"
    ${If} $WantDesktop == 1
      StrCpy $0 "/Desktop $0"
    ${EndIf}
    Call NeedAdmin
  ${Else}
    StrCpy $Mode CurrentUser
  ${EndIf}
  Call ApplyMode
FunctionEnd

; Vimbrot 1.0's install (Program Files, its shortcuts and its two keys), when
; there is one. Its play folder, %LOCALAPPDATA%\Vimbrot, stays: it is the
; game's log folder still.
Function RemoveLegacy
  ClearErrors
  ReadRegStr $0 HKLM "${LEGACY_RECORD_KEY}" ""
  ReadRegStr $1 HKLM "${LEGACY_RECORD_KEY}" "Start Menu Folder"
  ReadRegStr $2 HKLM "${LEGACY_UNINSTALL_KEY}" "UninstallString"
  ${If} "$0$1$2" == ""
    Return
  ${EndIf}
  DetailPrint "Replacing Vimbrot 1.0"
  ${If} $0 == ""
    StrCpy $0 "$PROGRAMFILES64\Vimbrot"
  ${EndIf}
  ${If} $1 == ""
    StrCpy $1 "Vimbrot"
  ${EndIf}
  !insertmacro DELETE_INSTALLED "$0"
  RMDir "$0"
  ; Its game shortcut was the installing user's, its uninstall one everyone's.
  SetShellVarContext current
  Delete "$SMPROGRAMS\$1\Vimbrot.lnk"
  Delete "$SMPROGRAMS\$1\Uninstall.lnk"
  RMDir "$SMPROGRAMS\$1"
  SetShellVarContext all
  Delete "$SMPROGRAMS\$1\Vimbrot.lnk"
  Delete "$SMPROGRAMS\$1\Uninstall.lnk"
  RMDir "$SMPROGRAMS\$1"
  DeleteRegKey HKLM "${LEGACY_UNINSTALL_KEY}"
  DeleteRegKey HKLM "${LEGACY_RECORD_KEY}"
  !insertmacro DELETE_EMPTY_KEY HKLM "${MAKER_KEY}"
FunctionEnd

Section "Vimbrot"
  SectionIn RO
  ${If} $Mode == AllUsers
    Call RemoveLegacy
  ${EndIf}
  ; The same mode's earlier install, in another folder: moved here.
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} $0 != $INSTDIR
    !insertmacro DELETE_INSTALLED "$0"
    RMDir "$0"
  ${EndIf}

  SetOutPath "$INSTDIR"
  File "${STAGE}\vimbrot.exe"
  File "${STAGE}\README.txt"
  File "${STAGE}\LICENSE.txt"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  ; The game writes message.log in the folder it starts in. Program Files
  ; cannot be written by a player, and then the game keeps its log in
  ; %LOCALAPPDATA%\Vimbrot itself; a game of the player's own starts there.
  ${If} $Mode == AllUsers
    StrCpy $PlayDir "$INSTDIR"
  ${Else}
    StrCpy $PlayDir "$LOCALAPPDATA\Vimbrot"
    CreateDirectory "$PlayDir"
  ${EndIf}
  CreateDirectory "$SMPROGRAMS\Vimbrot"
  ; CreateShortCut takes the output folder as the shortcut's "Start in".
  SetOutPath "$PlayDir"
  CreateShortCut "$SMPROGRAMS\Vimbrot\Vimbrot.lnk" "$INSTDIR\vimbrot.exe" "" "$INSTDIR\vimbrot.exe" 0
  ${If} $WantDesktop == 1
    CreateShortCut "$DESKTOP\Vimbrot.lnk" "$INSTDIR\vimbrot.exe" "" "$INSTDIR\vimbrot.exe" 0
  ${EndIf}
  SetOutPath "$INSTDIR"
  CreateShortCut "$SMPROGRAMS\Vimbrot\Uninstall.lnk" "$INSTDIR\Uninstall.exe"

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "Vimbrot"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "Orvo"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vimbrot.exe"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "URLInfoAbout" "${URL}"
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KiB, as Add/Remove Programs reads it.
  ${GetSize} "$INSTDIR" "/S=0K /G=0" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function RunGame
  SetOutPath "$PlayDir"
  Exec '"$INSTDIR\vimbrot.exe"'
FunctionEnd

Function un.onInit
  ${un.GetParameters} $Params
  ; This install's mode: the entry that names this folder.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    StrCpy $Mode CurrentUser
  ${ElseIf} $1 == $INSTDIR
    StrCpy $Mode AllUsers
  ${Else}
    ; No entry names it: a folder under Program Files is everyone's.
    StrLen $2 "$PROGRAMFILES64"
    StrCpy $3 "$INSTDIR" $2
    StrCpy $Mode CurrentUser
    ${If} $3 == "$PROGRAMFILES64"
      StrCpy $Mode AllUsers
    ${EndIf}
  ${EndIf}
  ${If} $Mode == AllUsers
    StrCpy $0 $Params
    Call un.NeedAdmin
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
FunctionEnd

Section "Uninstall"
  !insertmacro DELETE_INSTALLED "$INSTDIR"
  ; A log the game wrote beside itself (started from its own folder).
  Delete "$INSTDIR\message.log"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Vimbrot\Vimbrot.lnk"
  Delete "$SMPROGRAMS\Vimbrot\Uninstall.lnk"
  RMDir "$SMPROGRAMS\Vimbrot"
  Delete "$DESKTOP\Vimbrot.lnk"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ${If} $Mode == AllUsers
    !insertmacro DELETE_EMPTY_KEY HKLM "${MAKER_KEY}"
  ${EndIf}
  ; The uninstalling player's own: the play folder with the game's log (the
  ; folder stays when it holds anything else), and the game's key only when
  ; the game keeps nothing in it: the best score and the settings stay.
  SetShellVarContext current
  Delete "$LOCALAPPDATA\Vimbrot\message.log"
  RMDir "$LOCALAPPDATA\Vimbrot"
  !insertmacro DELETE_EMPTY_KEY HKCU "${GAME_KEY}"
  !insertmacro DELETE_EMPTY_KEY HKCU "${MAKER_KEY}"
SectionEnd
