/*
 * Builds the reply texts handed to the host, in blocks from an allocator the host frees with
 * PluginFree. FormatReply escapes the text unless it is raw, sizes the block as the text plus
 * fixed template room, and retries the allocation before it gives up with null.
 */
#include "bridge/reply_format.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/text_util.h"

namespace corvale {
namespace bridge {

namespace {

// When set, every PluginAllocate goes through this hook instead of calloc.
AllocatorHook g_allocator_hook = NULL;

const char kRawTemplate[] = "{\"reply\":{\"status\":\"%d\", \"reply\":%s}}";
const char kQuotedTemplate[] = "{\"reply\":{\"status\":\"%d\", \"reply\":\"%s\"}}";
// Room for either template and the widest status number.
const size_t kTemplateRoom = 73;
const int kAllocationAttempts = 10;

}  // namespace

void* PluginAllocate(size_t bytes) {
  if (g_allocator_hook != NULL) return g_allocator_hook(bytes);
  // A request for 0 bytes still asks calloc for 1 byte.
  return std::calloc(1, bytes == 0 ? 1 : bytes);
}

void PluginFree(void* block) { std::free(block); }

void SetAllocatorHook(AllocatorHook hook) { g_allocator_hook = hook; }

char* FormatReply(int status, const char* text, bool raw) {
  try {
    std::string body;
    if (text == NULL) {
      raw = false;
    } else {
      body = text;
    }
    if (!raw && !body.empty()) {
      body = ReplaceAll(body, "\n", "\\n");
      body = ReplaceAll(body, "\r", "\\r");
      body = ReplaceAll(body, "\"", "\\\"");
      body = ReplaceAll(body, "\t", "\\t");
    }
    // Sizing happens after escaping, so the block fits the escaped text; for example, a 5-byte
    // text gets a 78-byte block.
    size_t bytes = body.size() + kTemplateRoom;
    char* reply = NULL;
    for (int attempt = 0; attempt < kAllocationAttempts && reply == NULL; ++attempt) {
      reply = static_cast<char*>(PluginAllocate(bytes));
    }
    if (reply == NULL) return NULL;
    // snprintf is limited to the block size, so the written reply cannot run past the block.
    std::snprintf(reply, bytes, raw ? kRawTemplate : kQuotedTemplate, status, body.c_str());
    return reply;
  } catch (...) {
    return NULL;
  }
}

}  // namespace bridge
}  // namespace corvale
