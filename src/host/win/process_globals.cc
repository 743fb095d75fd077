/*
 * Holds the process-wide values that the header's setters and getters work on, in file-local
 * variables. The handles, profile path and browser process id are plain variables, so they must be
 * set before other threads read them. The two flags are atomics that any thread may set and read.
 * The page id pair holds nothing here and forwards to the process's PageIdSource.
 */
#include "host/win/process_globals.h"

#include <atomic>

#include "host/page_id_source.h"

namespace process_globals {
namespace {

HINSTANCE g_module_instance = nullptr;
HINSTANCE g_resource_instance = nullptr;
std::wstring* g_profile_path = nullptr;  // never freed: read until the process ends
std::int32_t g_browser_process_id = 0;
std::atomic<bool> g_discard_cache{false};
std::atomic<bool> g_engine8{false};

}  // namespace

void SetModuleInstance(HINSTANCE instance) noexcept {
  g_module_instance = instance;
  // The resource handle is only ever set here, to the module handle.
  g_resource_instance = instance;
}

HINSTANCE ModuleInstance() noexcept { return g_module_instance; }

HINSTANCE ResourceInstance() noexcept { return g_resource_instance; }

void SetProfilePath(std::wstring path) {
  // The string is allocated on the first set and reassigned on later ones, so a reference
  // ProfilePath returned earlier still points at the current value.
  if (!g_profile_path) {
    g_profile_path = new std::wstring(std::move(path));
  } else {
    *g_profile_path = std::move(path);
  }
}

const std::wstring& ProfilePath() noexcept {
  static const std::wstring kEmpty;
  return g_profile_path ? *g_profile_path : kEmpty;
}

void SetBrowserProcessId(std::int32_t process_id) noexcept { g_browser_process_id = process_id; }

std::int32_t BrowserProcessId() noexcept { return g_browser_process_id; }

void SetNextPageId(std::int32_t next_page_id) noexcept {
  PageIdSource::Process().Set(next_page_id);
}

std::int32_t NextPageId() noexcept { return PageIdSource::Process().Peek(); }

void SetDiscardCache(bool discard) noexcept { g_discard_cache.store(discard); }

bool DiscardCache() noexcept { return g_discard_cache.load(); }

void SetEngine8(bool engine8) noexcept { g_engine8.store(engine8); }

bool Engine8() noexcept { return g_engine8.load(); }

}  // namespace process_globals
