; The Vantor Skyglass installer, made by packaging/make-dist.sh:
;   makensis -DVERSION=1.0.0 -DVERSION4=1.0.0.0 -DINSTALL_LIST=install.nsh -DUNINSTALL_LIST=uninstall.nsh
;            -DICON=skyglass.ico -DLICENSE_FILE=LICENSE.txt -DOUTFILE=setup.exe skyglass.nsi
; It installs for the current user by default, with no administrator rights; for everyone on the computer as an
; option (its first page, or /AllUsers on the command line), which needs them. /S installs silently, /D=DIR
; (last on the command line) chooses the folder. The uninstaller removes the files the installer put there, the
; Start menu shortcut and the file association, and leaves everything else in the folder alone.
Unicode true
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!define PRODUCT "Vantor Skyglass"
!define PUBLISHER "Vantor"
!define PROGRAM "skyglass.exe"
!define EXTENSION ".Skyglass-KTBL"
!define PROGID "VantorSkyglass.Constellation"
!define CLASSES "Software\Classes"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\VantorSkyglass"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
!define SHCNE_ASSOCCHANGED 0x08000000

Name "${PRODUCT}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
; The uninstaller NSIS writes carries the installer's version resource: the description fits both.
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} setup: installs and uninstalls"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}"

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

Var AllUsers    ; 1: for everyone (Program Files, the machine's registry); 0: for the current user
Var DefaultDir  ; the folder the mode chose, replaced when the mode changes unless the user chose another
Var UserChoice
Var EveryoneChoice

!insertmacro MUI_PAGE_LICENSE "${LICENSE_FILE}"
Page custom ModePage ModePageLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM}"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

!macro IS_ADMIN RESULT
    UserInfo::GetAccountType
    Pop ${RESULT}
!macroend

; For everyone: the machine's folders and registry; otherwise the user's own.
!macro USE_MODE
    ${If} $AllUsers == 1
        SetShellVarContext all
    ${Else}
        SetShellVarContext current
    ${EndIf}
!macroend

!macro NOTIFY_ASSOCIATIONS
    System::Call 'shell32::SHChangeNotify(i ${SHCNE_ASSOCCHANGED}, i 0, p 0, p 0)'
!macroend

Function ApplyMode
    !insertmacro USE_MODE
    ${If} $AllUsers == 1
        StrCpy $0 "$PROGRAMFILES\${PRODUCT}"
    ${Else}
        StrCpy $0 "$LOCALAPPDATA\Programs\${PRODUCT}"
    ${EndIf}
    ; An earlier installation in this mode is updated where it is.
    ReadRegStr $1 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $1 != ""
        StrCpy $0 $1
    ${EndIf}
    ${If} $INSTDIR == ""
    ${OrIf} $INSTDIR == $DefaultDir
        StrCpy $INSTDIR $0
    ${EndIf}
    StrCpy $DefaultDir $0
FunctionEnd

Function .onInit
    StrCpy $AllUsers 0
    StrCpy $DefaultDir ""
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/AllUsers" $R1
    ${IfNot} ${Errors}
        StrCpy $AllUsers 1
        !insertmacro IS_ADMIN $R1
        ${If} $R1 != "Admin"
            MessageBox MB_ICONSTOP "Installing ${PRODUCT} for everyone needs administrator rights: start the installer as an administrator, or install it just for yourself." /SD IDOK
            SetErrorLevel 5
            Quit
        ${EndIf}
    ${EndIf}
    Call ApplyMode
FunctionEnd

Function ModePage
    !insertmacro MUI_HEADER_TEXT "Who will use ${PRODUCT}?" "Install it for yourself alone, or for everyone on this computer."
    nsDialogs::Create 1018
    Pop $0
    ${NSD_CreateRadioButton} 0 0 100% 12u "Just for &me (no administrator rights needed)"
    Pop $UserChoice
    ${NSD_CreateRadioButton} 0 18u 100% 12u "For &everyone on this computer (needs administrator rights)"
    Pop $EveryoneChoice
    ${If} $AllUsers == 1
        ${NSD_Check} $EveryoneChoice
    ${Else}
        ${NSD_Check} $UserChoice
    ${EndIf}
    nsDialogs::Show
FunctionEnd

Function ModePageLeave
    ${NSD_GetState} $EveryoneChoice $0
    ${If} $0 == ${BST_CHECKED}
        !insertmacro IS_ADMIN $1
        ${If} $1 != "Admin"
            MessageBox MB_ICONEXCLAMATION "Installing for everyone needs administrator rights. Start the installer as an administrator, or install ${PRODUCT} just for yourself."
            Abort
        ${EndIf}
        StrCpy $AllUsers 1
    ${Else}
        StrCpy $AllUsers 0
    ${EndIf}
    Call ApplyMode
FunctionEnd

Section "${PRODUCT}"
    !insertmacro USE_MODE
    SetOutPath "$INSTDIR"
    !include "${INSTALL_LIST}"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateShortcut "${SHORTCUT}" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PROGRAM}" 0 SW_SHOWNORMAL "" \
        "View and edit constellations"

    ; A double-click on a constellation opens it in the program.
    WriteRegStr SHCTX "${CLASSES}\${EXTENSION}" "" "${PROGID}"
    WriteRegStr SHCTX "${CLASSES}\${EXTENSION}\OpenWithProgids" "${PROGID}" ""
    WriteRegStr SHCTX "${CLASSES}\${PROGID}" "" "Skyglass constellation"
    WriteRegStr SHCTX "${CLASSES}\${PROGID}\DefaultIcon" "" "$INSTDIR\${PROGRAM},0"
    WriteRegStr SHCTX "${CLASSES}\${PROGID}\shell\open\command" "" '"$INSTDIR\${PROGRAM}" "%1"'
    !insertmacro NOTIFY_ASSOCIATIONS

    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM},0"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; The uninstaller belongs to the installation for everyone when the machine's entry names its folder.
Function un.onInit
    StrCpy $AllUsers 0
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == $INSTDIR
        StrCpy $AllUsers 1
        !insertmacro IS_ADMIN $1
        ${If} $1 != "Admin"
            MessageBox MB_ICONSTOP "${PRODUCT} was installed for everyone: removing it needs administrator rights." /SD IDOK
            SetErrorLevel 5
            Quit
        ${EndIf}
    ${EndIf}
FunctionEnd

Section "Uninstall"
    !insertmacro USE_MODE
    Delete "${SHORTCUT}"

    ; The association, where it is still this program's: another program may have taken the extension since.
    ReadRegStr $0 SHCTX "${CLASSES}\${EXTENSION}" ""
    ${If} $0 == "${PROGID}"
        DeleteRegValue SHCTX "${CLASSES}\${EXTENSION}" ""
    ${EndIf}
    DeleteRegValue SHCTX "${CLASSES}\${EXTENSION}\OpenWithProgids" "${PROGID}"
    DeleteRegKey /ifempty SHCTX "${CLASSES}\${EXTENSION}\OpenWithProgids"
    DeleteRegKey /ifempty SHCTX "${CLASSES}\${EXTENSION}"
    DeleteRegKey SHCTX "${CLASSES}\${PROGID}"
    !insertmacro NOTIFY_ASSOCIATIONS

    ; Only the installed files: constellations the user saved here stay, and so does the folder then.
    !include "${UNINSTALL_LIST}"
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"

    ; Last, so that its absence means the uninstallation is over.
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
