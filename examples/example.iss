; Installer script for the Lumen photo organiser.
; Build it with the command-line compiler: iscc example.iss

#define AppVersionText "2.4.1"
#define AppExeName "Lumen.exe"

[Setup]
AppId={{8F3C2A10-5B7E-4D21-9C44-1E2F3A4B5C6D}
AppName=Lumen
AppVersion=2.4.1
AppVerName=Lumen 2.4.1
AppPublisher=Harbour Lane Software
AppPublisherURL=https://example.org/lumen
AppSupportURL=https://example.org/lumen/support
AppUpdatesURL=https://example.org/lumen/updates
DefaultDirName={pf}\Lumen
DefaultGroupName=Lumen
AllowNoIcons=yes
LicenseFile=docs\licence.txt
InfoBeforeFile=docs\readme-first.txt
OutputDir=output
OutputBaseFilename=lumen-setup-2.4.1
Compression=lzma
SolidCompression=yes
WizardStyle=modern
PrivilegesRequired=admin
UninstallDisplayIcon={app}\Lumen.exe
ChangesAssociations=yes
MinVersion=4.1,5.0

[Languages]
Name: "english"; MessagesFile: "compiler:Default.isl"
Name: "japanese"; MessagesFile: "compiler:Languages\Japanese.isl"

[Tasks]
Name: "desktopicon"; Description: "{cm:CreateDesktopIcon}"; GroupDescription: "{cm:AdditionalIcons}"; Flags: unchecked
Name: "quicklaunchicon"; Description: "{cm:CreateQuickLaunchIcon}"; GroupDescription: "{cm:AdditionalIcons}"; Flags: unchecked
Name: "associate"; Description: "Open .lmn albums with Lumen"; GroupDescription: "File types:"

[Dirs]
Name: "{app}\plugins"
Name: "{userappdata}\Lumen\cache"; Flags: uninsalwaysuninstall

[Files]
Source: "bin\Lumen.exe"; DestDir: "{app}"; Flags: ignoreversion
Source: "bin\lumencore.dll"; DestDir: "{app}"; Flags: ignoreversion regserver
Source: "bin\plugins\*.dll"; DestDir: "{app}\plugins"; Flags: ignoreversion
Source: "docs\readme.txt"; DestDir: "{app}"; Flags: isreadme
Source: "fonts\LumenSans.ttf"; DestDir: "{fonts}"; FontInstall: "Lumen Sans"; Flags: onlyifdoesntexist uninsneveruninstall
Source: "redist\msvcrt.dll"; DestDir: "{sys}"; Flags: sharedfile restartreplace uninsneveruninstall
  ; The sample albums are optional.
Source: "samples\*"; DestDir: "{app}\samples"; Components: samples; Flags: recursesubdirs

[Components]
Name: "main"; Description: "Program files"; Types: full compact custom; Flags: fixed
Name: "samples"; Description: "Sample albums"; Types: full

[Icons]
Name: "{group}\Lumen"; Filename: "{app}\Lumen.exe"; WorkingDir: "{app}"
Name: "{group}\{cm:UninstallProgram,Lumen}"; Filename: "{uninstallexe}"
Name: "{userdesktop}\Lumen"; Filename: "{app}\Lumen.exe"; Tasks: desktopicon; IconIndex: 0

[Registry]
Root: HKCR; Subkey: ".lmn"; ValueType: string; ValueName: ""; ValueData: "LumenAlbum"; Flags: uninsdeletevalue; Tasks: associate
Root: HKCR; Subkey: "LumenAlbum"; ValueType: string; ValueName: ""; ValueData: "Lumen album"; Flags: uninsdeletekey; Tasks: associate
Root: HKCR; Subkey: "LumenAlbum\shell\open\command"; ValueType: string; ValueName: ""; ValueData: """{app}\Lumen.exe"" ""%1"""; Tasks: associate
Root: HKCU; Subkey: "Software\Harbour Lane\Lumen"; ValueType: dword; ValueName: "FirstRun"; ValueData: 1; Flags: uninsdeletekeyifempty
Root: HKLM; Subkey: "Software\Harbour Lane\Lumen"; ValueType: string; ValueName: "InstallPath"; ValueData: "{app}"; Flags: uninsdeletekey

[INI]
Filename: "{app}\lumen.ini"; Section: "General"; Key: "Language"; String: "{language}"

[Run]
Filename: "{app}\Lumen.exe"; Parameters: "/register"; StatusMsg: "Registering file types..."; Flags: runminimized waituntilidle
Filename: "{app}\Lumen.exe"; Description: "{cm:LaunchProgram,Lumen}"; Flags: nowait postinstall skipifsilent

[UninstallDelete]
Type: filesandordirs; Name: "{userappdata}\Lumen\cache"
Type: dirifempty; Name: "{app}\plugins"

[Code]
function InitializeSetup(): Boolean;
begin
  // Refuse to install over a running copy.
  Result := not CheckForMutexes('LumenRunning');
  if not Result then
    MsgBox('Please close Lumen first.', mbError, MB_OK);
end;
