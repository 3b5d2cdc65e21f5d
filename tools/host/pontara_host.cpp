// pontara-host.exe: a stand-in for the bridge framework, for tests, demos
// and page developers. It loads the plug-in, fills its interface table and
// feeds it page calls read from standard input, one per line:
//
//   call <json>                   HandleCall with two non-null handles
//   tab <keyflag> <word> <json>   HandleTabEvent; with key flag 1 the browser
//                                 object is the text <word>, otherwise the
//                                 host's browser object named <word>
//   refs <word>                   prints the references the plug-in holds on
//                                 the browser object named <word>
//   unload / load                 OnUnload / OnLoad, as the host does when the
//                                 plug-in is released or taken up again
//   initialize-null               prints what Initialize answers for a null
//                                 table
//
// Empty lines and lines starting with # are skipped. Every reply is printed on
// one line exactly as returned ("null" for a null reply) and given back to the
// plug-in's Free.
#include <windows.h>
#include <objbase.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "bridge/win/plugin_interface.h"

namespace {

// {D30C1661-CDAF-11D0-8A3E-00C04FC9E26E}
const IID kIidWebBrowser2 = {0xD30C1661, 0xCDAF, 0x11D0, {0x8A, 0x3E, 0x00, 0xC0, 0x4F, 0xC9, 0xE2, 0x6E}};

// A browser object that answers for the web-browser interface and counts
// the references others hold on it.
class HostBrowser : public IUnknown {
 public:
  HostBrowser() : references_(1) {}
  virtual ~HostBrowser() {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == NULL) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIidWebBrowser2)) {
      *out = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    *out = NULL;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references_); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references_); }
  // The host keeps one reference of its own for the whole session.
  long HeldByOthers() const { return references_ - 1; }

 private:
  long references_;
};

struct Options {
  std::string plugin;
  DWORD browser_kind;
};

std::string ExeDirectory() {
  char path[MAX_PATH] = {0};
  GetModuleFileNameA(NULL, path, MAX_PATH - 1);
  char* slash = std::strrchr(path, '\\');
  if (slash != NULL) *slash = '\0';
  return path;
}

bool ParseOptions(int argc, char** argv, Options* options) {
  options->plugin = ExeDirectory() + "\\PontaraClient.dll";
  options->browser_kind = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--plugin" && i + 1 < argc) {
      options->plugin = argv[++i];
    } else if (arg == "--browser-kind" && i + 1 < argc) {
      options->browser_kind = static_cast<DWORD>(std::strtoul(argv[++i], NULL, 10));
    } else {
      std::fprintf(stderr, "usage: pontara-host.exe [--plugin PATH] [--browser-kind N]\n");
      return false;
    }
  }
  return true;
}

// Splits off the next blank-separated word of `line` at `*pos`.
std::string NextWord(const std::string& line, size_t* pos) {
  size_t start = line.find_first_not_of(' ', *pos);
  if (start == std::string::npos) {
    *pos = line.size();
    return std::string();
  }
  size_t end = line.find(' ', start);
  if (end == std::string::npos) end = line.size();
  *pos = end;
  return line.substr(start, end - start);
}

std::string Rest(const std::string& line, size_t pos) {
  size_t start = line.find_first_not_of(' ', pos);
  return start == std::string::npos ? std::string() : line.substr(start);
}

void PrintReply(const PluginInterface& table, char* reply) {
  if (reply == NULL) {
    std::fputs("null\n", stdout);
  } else {
    std::fputs(reply, stdout);
    std::fputs("\n", stdout);
    table.free(reply);
  }
  std::fflush(stdout);
}

int RunSession(const PluginInterface& table, PluginInitializeFn initialize, void* host_context,
               std::map<std::string, HostBrowser*>* browsers) {
  // Two handles the plug-in only checks for null.
  static int handle1 = 1, handle2 = 2;
  char chunk[4096];
  std::string line;
  while (std::fgets(chunk, sizeof(chunk), stdin) != NULL) {
    line += chunk;
    if (line.empty() || line[line.size() - 1] != '\n') {
      if (!std::feof(stdin)) continue;
    }
    while (!line.empty() && (line[line.size() - 1] == '\n' || line[line.size() - 1] == '\r')) {
      line.erase(line.size() - 1);
    }
    std::string current;
    current.swap(line);
    if (current.empty() || current[0] == '#') continue;

    size_t pos = 0;
    std::string verb = NextWord(current, &pos);
    if (verb == "call") {
      PrintReply(table, table.handle_call(&handle1, &handle2, Rest(current, pos).c_str()));
    } else if (verb == "tab") {
      int key_flag = std::atoi(NextWord(current, &pos).c_str());
      std::string word = NextWord(current, &pos);
      std::string json = Rest(current, pos);
      void* browser;
      if ((key_flag & 0xFF) == 1) {
        browser = const_cast<char*>(word.c_str());
      } else {
        HostBrowser*& object = (*browsers)[word];
        if (object == NULL) object = new HostBrowser();
        browser = static_cast<IUnknown*>(object);
      }
      PrintReply(table, table.handle_tab_event(&handle1, &handle2, json.c_str(), browser, key_flag));
    } else if (verb == "refs") {
      std::string word = NextWord(current, &pos);
      std::map<std::string, HostBrowser*>::const_iterator it = browsers->find(word);
      std::printf("refs %s %ld\n", word.c_str(), it == browsers->end() ? 0L : it->second->HeldByOthers());
      std::fflush(stdout);
    } else if (verb == "unload") {
      std::printf("unload %d\n", table.on_unload());
      std::fflush(stdout);
    } else if (verb == "load") {
      std::printf("load %d\n", table.on_load(host_context));
      std::fflush(stdout);
    } else if (verb == "initialize-null") {
      std::printf("initialize-null %d\n", initialize(NULL));
      std::fflush(stdout);
    } else {
      std::fprintf(stderr, "pontara-host: unknown line: %s\n", current.c_str());
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  Options options;
  if (!ParseOptions(argc, argv, &options)) return 2;

  HMODULE plugin = LoadLibraryA(options.plugin.c_str());
  if (plugin == NULL) {
    std::fprintf(stderr, "pontara-host: cannot load plug-in %s (error %lu)\n", options.plugin.c_str(),
                 GetLastError());
    return 2;
  }
  PluginInitializeFn initialize = reinterpret_cast<PluginInitializeFn>(GetProcAddress(plugin, "Initialize"));
  PluginInterface table;
  std::memset(&table, 0, sizeof(table));
  if (initialize == NULL || initialize(&table) != 0 || table.version != kPluginInterfaceVersion ||
      table.on_load == NULL || table.handle_call == NULL || table.handle_tab_event == NULL ||
      table.free == NULL || table.on_unload == NULL) {
    std::fprintf(stderr, "pontara-host: plug-in %s did not initialise\n", options.plugin.c_str());
    return 2;
  }

  // The host context: only its third word, the browser kind, is read.
  DWORD host_context[4] = {0, 0, options.browser_kind, 0};
  table.on_load(host_context);
  std::map<std::string, HostBrowser*> browsers;
  int rc = RunSession(table, initialize, host_context, &browsers);
  table.on_unload();
  for (std::map<std::string, HostBrowser*>::iterator it = browsers.begin(); it != browsers.end(); ++it) {
    delete it->second;
  }
  return rc;
}
