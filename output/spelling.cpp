#include "output/spelling.h"

#include <vector>

#include "common/common.h"
#include "common/prompts.h"
#include "common/settings.h"
#include "resources/strings_spell.h"

namespace {

typedef void(WINAPI *EditProc)(HWND);

const int kSpellControls[] = {146, 148, 150};  // title, text, memo

void SpellBox(int text) {
  OwnedMessageBox(BoxOwnerWindow(), nullptr, LoadText(text), LoadText(IDS_SPELL_CAPTION),
                  MB_OK | MB_ICONSTOP);
}

std::string ProgramFolder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  if (n == 0 || n >= sizeof path) return std::string();
  std::string s(path, n);
  size_t slash = s.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : s.substr(0, slash);
}

// The library once loaded stays loaded for the program's run: the words
// the user told it to ignore with "Ignore All" live in it.  A changed
// setting (another library) loads the other one.
struct LoadedSpeller {
  HMODULE lib = nullptr;
  std::string path;
};
LoadedSpeller loaded;

}  // namespace

std::string SpellerSettingsPath() {
  char env[MAX_PATH];
  DWORD n = GetEnvironmentVariableA("SPELLEDT_INI", env, sizeof env);
  if (n > 0 && n < sizeof env) return env;
  std::string own = SettingsPath();
  size_t slash = own.find_last_of("\\/");
  return (slash == std::string::npos ? std::string() : own.substr(0, slash + 1)) + "spelledt.ini";
}

std::string SpellerLibraryPath(const std::string &name, const std::string &programFolder) {
  if (name.find_first_of("\\/:") != std::string::npos) return name;
  return programFolder.empty() ? name : programFolder + "\\" + name;
}

HMODULE LoadSpeller() {
  // A name that fills the buffer may have been cut short, and a shortened
  // name could be another library: it is not loaded.
  std::vector<char> name(MAX_PATH, '\0');
  DWORD n = GetPrivateProfileStringA("Modules", "spelledt", "spelledt.dll", name.data(),
                                     static_cast<DWORD>(name.size()), SpellerSettingsPath().c_str());
  std::string path = n + 1 < name.size() ? SpellerLibraryPath(name.data(), ProgramFolder()) : std::string();
  // No "insert the disk" box from the system when the library is missing.
  if (loaded.lib && !path.empty() && path == loaded.path) return loaded.lib;
  if (loaded.lib) FreeLibrary(loaded.lib);
  loaded = LoadedSpeller();
  UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE lib = !path.empty() && path.size() < MAX_PATH ? LoadLibraryA(path.c_str()) : nullptr;
  SetErrorMode(oldMode);
  if (!lib) {
    SpellBox(IDS_SPELL_NO_LIBRARY);
    return nullptr;
  }
  loaded.lib = lib;
  loaded.path = path;
  return lib;
}

int CheckSpelling(HWND editorDialog) {
  HMODULE lib = LoadSpeller();
  if (!lib) return 0;
  EditProc check = reinterpret_cast<EditProc>(GetProcAddress(lib, "SPEDT_CheckEdit"));
  if (!check) {
    SpellBox(IDS_SPELL_NO_CHECKEDIT);
  } else {
    for (int id : kSpellControls) {
      HWND control = GetDlgItem(editorDialog, id);
      if (!control) continue;
      SendMessageA(control, EM_SETSEL, 0, 0);
      check(control);
    }
    // The checker says nothing when it finds nothing, and closes when it is
    // through: without this the user could not tell the check ran.
    OwnedMessageBox(editorDialog, nullptr, LoadText(IDS_SPELL_COMPLETE), "Check Spelling",
                    MB_OK | MB_ICONINFORMATION);
  }
  return 1;
}

int SetupSpelling() {
  HMODULE lib = LoadSpeller();
  if (!lib) return 0;
  EditProc setup = reinterpret_cast<EditProc>(GetProcAddress(lib, "SPEDT_SetupBox"));
  if (!setup)
    SpellBox(IDS_SPELL_NO_SETUPBOX);
  else
    setup(hMainWnd);
  return 1;
}
