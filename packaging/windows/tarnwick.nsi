; SPDX-License-Identifier: MIT
; SPDX-FileCopyrightText: 2026 Vontair
; The Windows setup program: the CLAP and VST3 plug-ins and tarnwick-render,
; for every user or for the current one (NSIS MultiUser: /AllUsers,
; /CurrentUser), silent with /S, components picked with
; /Components=clap,vst3,render; the renderer's folder goes on the scope's PATH
; unless /NoPath. The manual (tarnwick-manual.html) goes into the program
; folder with any component; the finish page offers to open it. Built by
; build_installer.sh, which defines VERSION, VERSION4, OUTFILE, LICENCE_TEXT
; and generates files.nsh (the Install*/Remove* macros, one pair per
; component and one for the manual, and RefuseForeignLibraries for the
; renderer's DLLs).
;
; Exit codes: 0 installed; 1 cancelled; 2 refused: a bad switch, an older
; version over a newer one, or something that is not a tarnwick in the way.
; Uninstaller: 0 removed; 2 a file could not be removed (in use).

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

!define PRODUCT tarnwick
!define PUBLISHER Vontair
!define UNINSTALL_PARENT "Software\Microsoft\Windows\CurrentVersion\Uninstall"
!define UNINSTALL_KEY "${UNINSTALL_PARENT}\${PRODUCT}"
!define UNINSTALLER "uninstall.exe"
!define EXIT_REFUSED 2
; The longest PATH this setup reads and writes whole.
!define /math PATH_LIMIT ${NSIS_MAX_STRLEN} - 2
!define SYSTEM_ENVIRONMENT "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"

Name "${PRODUCT} ${VERSION}"
Caption "${PRODUCT} ${VERSION} Setup (${PUBLISHER})"
UninstallCaption "${PRODUCT} ${VERSION} Uninstall (${PUBLISHER})"
BrandingText "${PUBLISHER} ${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion ${VERSION4}
VIFileVersion ${VERSION4}
VIAddVersionKey /LANG=1033 ProductName "${PRODUCT}"
VIAddVersionKey /LANG=1033 CompanyName "${PUBLISHER}"
VIAddVersionKey /LANG=1033 ProductVersion "${VERSION}"
VIAddVersionKey /LANG=1033 FileVersion "${VERSION}"
VIAddVersionKey /LANG=1033 FileDescription "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=1033 LegalCopyright "Copyright (c) 2026 ${PUBLISHER}"

!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${PUBLISHER}\${PRODUCT}"
!define MULTIUSER_INSTALLMODE_FUNCTION ScopeFolders
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh
!include Sections.nsh
!include WinMessages.nsh

; Where the plug-ins go in the chosen scope; the folders this install
; created, deepest first, "|"-separated. The uninstall key is under SHCTX:
; HKLM for all users, HKCU for one (MultiUser sets the context).
Var ClapDir
Var Vst3Dir
Var CreatedFolders
; The folder this install put on PATH, else "".
Var PathAdded
; PATH as ReadPath found it in the scope's environment key, and whether it
; could be read whole (NSIS strings hold ${NSIS_MAX_STRLEN} characters, the last
; a null).
Var EnvKey
Var PathValue
Var PathReadable
Var PathKept
; The uninstaller: files of ours it could not remove, files it left as not ours.
Var KeptOurs
Var LeftForeign

!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "This installs the ${PRODUCT} ${VERSION} audio plug-in by ${PUBLISHER}, a clipper with adjustable gain, clip amount and softness, as CLAP and VST3, and its command-line renderer tarnwick-render.$\r$\n$\r$\nClose your plug-in hosts before you go on.$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME
!define MUI_LICENSEPAGE_TEXT_BOTTOM "Above: the MIT licence of ${PRODUCT}, then the licences of the parts it carries. Click I Agree to continue."
!insertmacro MUI_PAGE_LICENSE "${LICENCE_TEXT}"
; The list as wide as the page, so that the renderer's names show whole.
!define MUI_COMPONENTSPAGE_SMALLDESC
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MULTIUSER_PAGE_INSTALLMODE
; The progress page stays until Next, its list of what was done in view.
!define MUI_FINISHPAGE_NOAUTOCLOSE
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "${PRODUCT} ${VERSION} is installed. Let your host rescan its plug-ins to find it. tarnwick-render and the manual are in $INSTDIR.$\r$\n$\r$\nIt is listed under Installed apps, from where it uninstalls."
; Off until ticked: the manual opens in the browser only when asked for.
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\tarnwick-manual.html"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Open the manual"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE English

!include "files.nsh"

Function ScopeFolders
  ${If} $MultiUser.InstallMode == AllUsers
    StrCpy $ClapDir "$COMMONFILES64\CLAP"
    StrCpy $Vst3Dir "$COMMONFILES64\VST3"
  ${Else}
    StrCpy $ClapDir "$LOCALAPPDATA\Programs\Common\CLAP"
    StrCpy $Vst3Dir "$LOCALAPPDATA\Programs\Common\VST3"
  ${EndIf}
FunctionEnd

; Refuses with a message: a box in the dialogs, the exit code when silent.
!macro Refuse TEXT
  MessageBox MB_OK|MB_ICONSTOP "${TEXT}" /SD IDOK
  SetErrorLevel ${EXIT_REFUSED}
  Quit
!macroend

; Before anything changes (see CheckTarget).
Section "-Checks"
  Call CheckTarget
SectionEnd

; Pop: a folder. Creates it and the missing folders above it, noting each.
Function CreateFolder
  Exch $0
  Push $1
  ${IfNot} ${FileExists} "$0\*.*"
    ${GetParent} $0 $1
    ${If} $1 != ""
      Push $1
      Call CreateFolder
    ${EndIf}
    CreateDirectory $0
    StrCpy $CreatedFolders "$0|$CreatedFolders"
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

!macro CreateFolder PATH
  Push "${PATH}"
  Call CreateFolder
!macroend

Section "CLAP plug-in" SecClap
  !insertmacro CreateFolder $ClapDir
  !insertmacro InstallClap $ClapDir
SectionEnd

Section "VST3 plug-in" SecVst3
  !insertmacro CreateFolder $Vst3Dir
  !insertmacro InstallVst3 $Vst3Dir
SectionEnd

Section "tarnwick-render (command line)" SecRender
  !insertmacro CreateFolder $INSTDIR
  !insertmacro InstallRender $INSTDIR
SectionEnd

Section "Add tarnwick-render to PATH" SecPath
  Call AddToPath
SectionEnd

Section "-Manual"
  !insertmacro CreateFolder $INSTDIR
  !insertmacro InstallManual $INSTDIR
SectionEnd

Section "-Uninstall entry"
  !insertmacro CreateFolder $INSTDIR
  SetOutPath $INSTDIR
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  StrCpy $R0 ""
  ${If} ${SectionIsSelected} ${SecClap}
    StrCpy $R0 "$R0clap "
  ${EndIf}
  ${If} ${SectionIsSelected} ${SecVst3}
    StrCpy $R0 "$R0vst3 "
  ${EndIf}
  ${If} ${SectionIsSelected} ${SecRender}
    StrCpy $R0 "$R0render "
  ${EndIf}
  ; Kilobytes, as the entry wants them.
  StrCpy $R3 0
  ${If} ${SectionIsSelected} ${SecClap}
    SectionGetSize ${SecClap} $R1
    IntOp $R3 $R3 + $R1
  ${EndIf}
  ${If} ${SectionIsSelected} ${SecVst3}
    SectionGetSize ${SecVst3} $R1
    IntOp $R3 $R3 + $R1
  ${EndIf}
  ${If} ${SectionIsSelected} ${SecRender}
    SectionGetSize ${SecRender} $R1
    IntOp $R3 $R3 + $R1
  ${EndIf}
  ; A user's registry may have no Uninstall key yet: then it is ours to remove.
  ${If} $MultiUser.InstallMode == AllUsers
    StrCpy $R5 0x80000002 ; HKEY_LOCAL_MACHINE
  ${Else}
    StrCpy $R5 0x80000001 ; HKEY_CURRENT_USER
  ${EndIf}
  ; KEY_READ | KEY_WOW64_64KEY
  System::Call 'advapi32::RegOpenKeyExW(p R5, w "${UNINSTALL_PARENT}", i 0, i 0x20119, *p .R6) i .R4'
  ${If} $R4 = 0
    System::Call 'advapi32::RegCloseKey(p R6)'
  ${Else}
    StrCpy $R4 1
  ${EndIf}
  WriteRegStr SHCTX "${UNINSTALL_KEY}" DisplayName "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" DisplayVersion "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" Publisher "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" DisplayIcon "$INSTDIR\${UNINSTALLER},0"
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" EstimatedSize $R3
  WriteRegStr SHCTX "${UNINSTALL_KEY}" InstallLocation "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" UninstallString `"$INSTDIR\${UNINSTALLER}" /$MultiUser.InstallMode`
  WriteRegStr SHCTX "${UNINSTALL_KEY}" QuietUninstallString `"$INSTDIR\${UNINSTALLER}" /$MultiUser.InstallMode /S`
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" NoModify 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" NoRepair 1
  ; What the uninstaller takes back.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" Components $R0
  WriteRegStr SHCTX "${UNINSTALL_KEY}" ClapFolder $ClapDir
  WriteRegStr SHCTX "${UNINSTALL_KEY}" Vst3Folder $Vst3Dir
  WriteRegStr SHCTX "${UNINSTALL_KEY}" CreatedFolders $CreatedFolders
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" CreatedUninstallKey $R4
  ${If} $PathAdded != ""
    WriteRegStr SHCTX "${UNINSTALL_KEY}" PathEntry $PathAdded
  ${EndIf}
SectionEnd

; ---- PATH, in the scope's environment (HKLM for all users, HKCU for one) ----

!macro PathFunctions UN
; Reads the scope's PATH into $PathValue; $PathReadable is 0 when there is a
; value this setup cannot read whole (too long for its strings, or not text),
; which is then left alone. No value reads as an empty PATH.
Function ${UN}ReadPath
  Push $0
  Push $1
  ${If} $MultiUser.InstallMode == AllUsers
    StrCpy $EnvKey "${SYSTEM_ENVIRONMENT}"
  ${Else}
    StrCpy $EnvKey Environment
  ${EndIf}
  StrCpy $PathReadable 1
  ClearErrors
  ReadRegStr $PathValue SHCTX $EnvKey Path
  ${If} ${Errors}
    StrCpy $PathValue ""
    StrCpy $0 0
    ${Do}
      ClearErrors
      EnumRegValue $1 SHCTX $EnvKey $0
      ${If} ${Errors}
      ${OrIf} $1 == ""
        ${Break}
      ${EndIf}
      ${If} $1 == Path
        StrCpy $PathReadable 0
        ${Break}
      ${EndIf}
      IntOp $0 $0 + 1
    ${Loop}
  ${Else}
    ; A value that filled the whole string may have been cut short.
    StrLen $0 $PathValue
    ${If} $0 > ${PATH_LIMIT}
      StrCpy $PathReadable 0
    ${EndIf}
  ${EndIf}
  ClearErrors
  Pop $1
  Pop $0
FunctionEnd

; Pop: a folder. $PathKept: $PathValue without the entries naming that
; folder (letters in any case, with or without a closing backslash), every
; other entry as it was, in its place. Push: how many entries went.
Function ${UN}PathWithout
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  StrCpy $PathKept ""
  StrCpy $1 0
  StrCpy $3 ""
  StrCpy $4 0
  StrCpy $5 0
  ${Do}
    StrCpy $2 $PathValue 1 $1
    ${If} $2 == ";"
    ${OrIf} $2 == ""
      ${If} $3 == $0
      ${OrIf} $3 == "$0\"
        IntOp $4 $4 + 1
      ${Else}
        ${If} $5 > 0
          StrCpy $PathKept "$PathKept;"
        ${EndIf}
        StrCpy $PathKept "$PathKept$3"
        IntOp $5 $5 + 1
      ${EndIf}
      StrCpy $3 ""
      ${If} $2 == ""
        ${Break}
      ${EndIf}
    ${Else}
      StrCpy $3 "$3$2"
    ${EndIf}
    IntOp $1 $1 + 1
  ${Loop}
  StrCpy $0 $4
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro PathFunctions ""
!insertmacro PathFunctions "un."

; Running programs learn of the new PATH (Explorer, and what it starts).
!macro AnnouncePath
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
!macroend

; Adds $INSTDIR at the end of the scope's PATH, as REG_EXPAND_SZ, unless it
; is there already (then it is not ours to take off again).
Function AddToPath
  Call ReadPath
  Push $INSTDIR
  Call PathWithout
  Pop $0
  ${If} $0 > 0
    DetailPrint "Already on PATH: $INSTDIR"
    Return
  ${EndIf}
  StrLen $0 $PathValue
  StrLen $1 $INSTDIR
  IntOp $0 $0 + $1
  ${If} $PathReadable != 1
  ${OrIf} $0 >= ${PATH_LIMIT}
    DetailPrint "PATH left as it was: too long for this setup to change safely."
    MessageBox MB_OK|MB_ICONINFORMATION "Your PATH is too long for this setup to change safely, so it was left as it was. To run tarnwick-render by name, add $INSTDIR to PATH yourself." /SD IDOK
    Return
  ${EndIf}
  StrCpy $1 $PathValue 1 -1
  ${If} $PathValue == ""
    StrCpy $0 $INSTDIR
  ${ElseIf} $1 == ";"
    ; A closing ";" stays closing, so that taking ours off gives back the same text.
    StrCpy $0 "$PathValue$INSTDIR;"
  ${Else}
    StrCpy $0 "$PathValue;$INSTDIR"
  ${EndIf}
  WriteRegExpandStr SHCTX $EnvKey Path $0
  StrCpy $PathAdded $INSTDIR
  DetailPrint "Added to PATH: $INSTDIR"
  !insertmacro AnnouncePath
FunctionEnd

; Pop: a component's name from /Components=; selects it, or refuses the run.
Function SelectComponent
  Exch $0
  ${If} $0 == clap
    !insertmacro SelectSection ${SecClap}
  ${ElseIf} $0 == vst3
    !insertmacro SelectSection ${SecVst3}
  ${ElseIf} $0 == render
    !insertmacro SelectSection ${SecRender}
    !insertmacro SelectSection ${SecPath}
  ${Else}
    !insertmacro Refuse "Unknown component $\"$0$\" in /Components=$R1: name any of clap, vst3 and render, comma-separated."
  ${EndIf}
  Pop $0
FunctionEnd

; /Components=clap,vst3,render (any of them, comma-separated) in place of the
; defaults; /NoPath keeps the renderer off PATH.
Function .onInit
  !insertmacro MULTIUSER_INIT
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/Components=" $R1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SecClap}
    !insertmacro UnselectSection ${SecVst3}
    !insertmacro UnselectSection ${SecRender}
    !insertmacro UnselectSection ${SecPath}
    StrCpy $R2 1
    ${Do}
      ClearErrors
      ${WordFind} $R1 "," "E+$R2" $R3
      ${If} ${Errors}
        ${Break}
      ${EndIf}
      Push $R3
      Call SelectComponent
      IntOp $R2 $R2 + 1
    ${Loop}
    ${If} $R2 == 1
      ; No comma: the whole value is one name.
      Push $R1
      Call SelectComponent
    ${EndIf}
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/NoPath" $R1
  ${IfNot} ${Errors}
    !insertmacro UnselectSection ${SecPath}
  ${EndIf}
FunctionEnd

; PATH goes with the renderer: ticking it ticks the renderer, unticking the
; renderer unticks it.
Function .onSelChange
  ${If} $0 == ${SecPath}
  ${AndIf} ${SectionIsSelected} ${SecPath}
    !insertmacro SelectSection ${SecRender}
  ${ElseIfNot} ${SectionIsSelected} ${SecRender}
    !insertmacro UnselectSection ${SecPath}
  ${EndIf}
FunctionEnd

; Pop: a path. Push: "1" when it is a module whose version resource names
; our product and publisher (a tarnwick of any version), else "".
Function IsTarnwickModule
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $4 ""
  System::Call 'version::GetFileVersionInfoSizeW(w r0, *i 0) i .r1'
  ${If} $1 > 0
    System::Alloc $1
    Pop $2
    System::Call 'version::GetFileVersionInfoW(w r0, i 0, i r1, p r2) i .r3'
    ${If} $3 <> 0
      System::Call 'version::VerQueryValueW(p r2, w "\StringFileInfo\040904B0\ProductName", *p .r3, *i .r1) i .r0'
      ${If} $0 <> 0
        System::Call 'kernel32::lstrcpynW(w .r0, p r3, i 64)'
        ${If} $0 == "${PRODUCT}"
          System::Call 'version::VerQueryValueW(p r2, w "\StringFileInfo\040904B0\CompanyName", *p .r3, *i .r1) i .r0'
          ${If} $0 <> 0
            System::Call 'kernel32::lstrcpynW(w .r0, p r3, i 64)'
            ${If} $0 == "${PUBLISHER}"
              StrCpy $4 1
            ${EndIf}
          ${EndIf}
        ${EndIf}
      ${EndIf}
    ${EndIf}
    System::Free $2
  ${EndIf}
  StrCpy $0 $4
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; The renderer's DLLs carry no mark of ours: one in the way is an earlier
; renderer's when this scope's tarnwick has the renderer, else a stranger's.
!macro RefuseUnlessEarlierRender PATH
  ${If} ${FileExists} "${PATH}"
    ReadRegStr $R0 SHCTX "${UNINSTALL_KEY}" Components
    ClearErrors
    ${WordFind} $R0 "render" "E*" $R1
    ${If} ${Errors}
      !insertmacro Refuse "${PATH} is in the way and is not a ${PRODUCT}'s. Nothing was changed. Move it away (or uninstall what it belongs to), then run this setup again."
    ${EndIf}
  ${EndIf}
!macroend

!macro RefuseUnlessTarnwick PATH MODULE
  ${If} ${FileExists} "${PATH}"
    Push "${MODULE}"
    Call IsTarnwickModule
    Pop $R0
    ${If} $R0 != 1
      !insertmacro Refuse "${PATH} is in the way and is not a ${PRODUCT}. Nothing was changed. Move it away (or uninstall what it belongs to), then run this setup again."
    ${EndIf}
  ${EndIf}
!macroend

; Before anything changes: refuse a stranger's files in the way and a
; downgrade not agreed to; then take away the earlier tarnwick of this scope
; with its own uninstaller, which knows exactly what it put in place.
Function CheckTarget
  ${If} ${SectionIsSelected} ${SecClap}
    !insertmacro RefuseUnlessTarnwick "$ClapDir\tarnwick.clap" "$ClapDir\tarnwick.clap"
  ${EndIf}
  ${If} ${SectionIsSelected} ${SecVst3}
    !insertmacro RefuseUnlessTarnwick "$Vst3Dir\tarnwick.vst3" "$Vst3Dir\tarnwick.vst3\Contents\x86_64-win\tarnwick.vst3"
  ${EndIf}
  ${If} ${SectionIsSelected} ${SecRender}
    !insertmacro RefuseUnlessTarnwick "$INSTDIR\tarnwick-render.exe" "$INSTDIR\tarnwick-render.exe"
    !insertmacro RefuseForeignLibraries $INSTDIR
  ${EndIf}

  ReadRegStr $R1 SHCTX "${UNINSTALL_KEY}" DisplayVersion
  ReadRegStr $R2 SHCTX "${UNINSTALL_KEY}" InstallLocation
  ${If} $R1 != ""
    ${VersionCompare} "${VERSION}" $R1 $R3
    ${If} $R3 == 2
      MessageBox MB_YESNO|MB_ICONQUESTION "${PRODUCT} $R1 is installed, newer than this ${VERSION}. Replace it with the older version?" /SD IDNO IDYES downgrade
      !insertmacro Refuse "${PRODUCT} $R1 is installed, newer than this ${VERSION}: nothing was changed."
      downgrade:
    ${EndIf}
    ReadRegStr $R4 SHCTX "${UNINSTALL_KEY}" CreatedFolders
    ${If} ${FileExists} "$R2\${UNINSTALLER}"
      DetailPrint "Removing ${PRODUCT} $R1"
      ; _?= runs it in place and makes ExecWait wait for it.
      ExecWait '"$R2\${UNINSTALLER}" /S /$MultiUser.InstallMode _?=$R2' $R3
      ${If} $R3 <> 0
        !insertmacro Refuse "The installed ${PRODUCT} $R1 could not be removed: a file is in use. Close every program that has ${PRODUCT} loaded, then run this setup again."
      ${EndIf}
      Delete "$R2\${UNINSTALLER}"
    ${EndIf}
    ; Folders the earlier install created stay ours to remove.
    StrCpy $CreatedFolders $R4
  ${EndIf}
FunctionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecClap} "tarnwick.clap, for CLAP hosts, with its licences beside it."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecVst3} "The tarnwick.vst3 bundle, for VST3 hosts."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecRender} "tarnwick-render.exe, to render audio files through tarnwick from the command line, with its libraries and licences: in Program Files\Vontair\tarnwick (for you alone: %LOCALAPPDATA%\Programs\Vontair\tarnwick)."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecPath} "Puts the tarnwick-render folder on PATH (for all users or for you, as installed), so that a command prompt finds tarnwick-render by name. The uninstaller takes it off again."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; ---- The uninstaller ----

Function un.onInit
  !insertmacro MULTIUSER_UNINIT
FunctionEnd

; Pop: a file of ours. Deletes it; when Windows will not (a host has it
; loaded), says which file and what to do, and keeps a note of it.
Function un.RemoveFile
  Exch $0
  ${If} ${FileExists} $0
    retry:
    ClearErrors
    Delete $0
    ${If} ${Errors}
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$0 is in use and cannot be removed. Close every program that has ${PRODUCT} loaded (your plug-in host), then press Retry." /SD IDCANCEL IDRETRY retry
      DetailPrint "Not removed, in use: $0"
      StrCpy $KeptOurs "$KeptOurs$\r$\n$0"
    ${EndIf}
  ${EndIf}
  Pop $0
FunctionEnd

; Pop: a folder. Removes it when empty, else names what is left in it that
; this install did not put there (our own folders left are named by their
; contents).
Function un.RemoveFolder
  Exch $0
  Push $1
  Push $2
  ${If} ${FileExists} "$0\*.*"
    RMDir $0
    ${If} ${FileExists} "$0\*.*"
      FindFirst $1 $2 "$0\*"
      ${DoWhile} $2 != ""
        ${If} $2 != "."
        ${AndIf} $2 != ".."
        ${AndIfNot} ${FileExists} "$0\$2\*.*"
        ${AndIf} "$0\$2" != "$EXEDIR\${UNINSTALLER}"
          StrCpy $LeftForeign "$LeftForeign$\r$\n$0\$2"
          DetailPrint "Left, not installed by ${PRODUCT}: $0\$2"
        ${EndIf}
        FindNext $1 $2
      ${Loop}
      FindClose $1
    ${EndIf}
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

!macro RemoveFile PATH
  Push "${PATH}"
  Call un.RemoveFile
!macroend

!macro RemoveFolder PATH
  Push "${PATH}"
  Call un.RemoveFolder
!macroend

; Pop: the folder this install put on PATH. Takes that entry off the scope's
; PATH, leaving every other entry as it is now.
Function un.RemoveFromPath
  Exch $0
  Push $1
  Call un.ReadPath
  ${If} $PathReadable != 1
    DetailPrint "PATH left as it was: too long for this uninstaller to change safely."
    MessageBox MB_OK|MB_ICONINFORMATION "Your PATH is too long for this uninstaller to change safely. Take $0 off it yourself." /SD IDOK
  ${Else}
    Push $0
    Call un.PathWithout
    Pop $1
    ${If} $1 > 0
      ${If} $PathKept == ""
        DeleteRegValue SHCTX $EnvKey Path
      ${Else}
        WriteRegExpandStr SHCTX $EnvKey Path $PathKept
      ${EndIf}
      DetailPrint "Taken off PATH: $0"
      !insertmacro AnnouncePath
    ${EndIf}
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

Section "Uninstall"
  ReadRegStr $R0 SHCTX "${UNINSTALL_KEY}" Components
  ReadRegStr $R1 SHCTX "${UNINSTALL_KEY}" ClapFolder
  ReadRegStr $R2 SHCTX "${UNINSTALL_KEY}" Vst3Folder
  ReadRegStr $R3 SHCTX "${UNINSTALL_KEY}" CreatedFolders
  ${If} $R0 == ""
    MessageBox MB_OK|MB_ICONSTOP "No ${PRODUCT} is installed for $(^Name) in this scope: nothing was changed." /SD IDOK
    SetErrorLevel ${EXIT_REFUSED}
    Quit
  ${EndIf}
  ClearErrors
  ${WordFind} $R0 "clap" "E*" $R4
  ${IfNot} ${Errors}
    !insertmacro RemoveClap $R1
  ${EndIf}
  ClearErrors
  ${WordFind} $R0 "vst3" "E*" $R4
  ${IfNot} ${Errors}
    !insertmacro RemoveVst3 $R2
  ${EndIf}
  ClearErrors
  ${WordFind} $R0 "render" "E*" $R4
  ${IfNot} ${Errors}
    !insertmacro RemoveRender $INSTDIR
  ${EndIf}
  !insertmacro RemoveManual $INSTDIR
  ; The uninstaller and its entry stay for another try.
  ${If} $KeptOurs != ""
    MessageBox MB_OK|MB_ICONEXCLAMATION "These files are in use and were not removed:$KeptOurs$\r$\n$\r$\nClose your plug-in host and uninstall again." /SD IDOK
    SetErrorLevel 2
    Return
  ${EndIf}
  ReadRegStr $R4 SHCTX "${UNINSTALL_KEY}" PathEntry
  ${If} $R4 != ""
    Push $R4
    Call un.RemoveFromPath
  ${EndIf}
  ; Run in place (_?=, by a setup program upgrading) it cannot delete itself:
  ; the setup program replaces it.
  ${If} $EXEDIR != $INSTDIR
    !insertmacro RemoveFile "$INSTDIR\${UNINSTALLER}"
  ${EndIf}

  ; Then the folders the install created, deepest first, each once empty.
  StrCpy $R5 1
  ${Do}
    ClearErrors
    ${WordFind} $R3 "|" "E+$R5" $R6
    ${If} ${Errors}
      ${Break}
    ${EndIf}
    ${If} $R6 != ""
      !insertmacro RemoveFolder $R6
    ${EndIf}
    IntOp $R5 $R5 + 1
  ${Loop}
  !insertmacro RemoveFolder $INSTDIR

  ReadRegDWORD $R7 SHCTX "${UNINSTALL_KEY}" CreatedUninstallKey
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ${If} $R7 = 1
    DeleteRegKey /ifempty SHCTX "${UNINSTALL_PARENT}"
  ${EndIf}
  ${If} $LeftForeign != ""
    MessageBox MB_OK|MB_ICONINFORMATION "${PRODUCT} is uninstalled. These files were left, as ${PRODUCT} did not install them:$LeftForeign" /SD IDOK
  ${EndIf}
SectionEnd
