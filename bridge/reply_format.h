// The plug-in's reply texts and the allocator pair the host frees them with.
#ifndef CORVALE_BRIDGE_REPLY_FORMAT_H
#define CORVALE_BRIDGE_REPLY_FORMAT_H

#include <cstddef>

namespace corvale {
namespace bridge {

// Zero-filled block the host gives back through PluginFree; null on failure.
void* PluginAllocate(size_t bytes);
void PluginFree(void* block);

// Replaces the allocator behind PluginAllocate (tests inject failures);
// null restores the default.
typedef void* (*AllocatorHook)(size_t bytes);
void SetAllocatorHook(AllocatorHook hook);

// {"reply":{"status":"<status>", "reply":<text>}} with the text raw, or
// quoted with line feed, carriage return, double quote and tab escaped.
// A null text is the empty text, quoted. The block comes from
// PluginAllocate, tried up to 10 times; null when every attempt failed.
char* FormatReply(int status, const char* text, bool raw);

}  // namespace bridge
}  // namespace corvale

#endif
