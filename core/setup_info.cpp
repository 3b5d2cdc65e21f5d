#include "core/setup_info.h"

#include <tinyxml.h>

#include <cstring>
#include <new>
#include <utility>

#include "core/text_util.h"

namespace corvale {

namespace {

const char kForcedMarker[] = ";[F]";

// Zero bytes after the text; more than the three a character can overrun.
const size_t kReaderPadding = 8;

std::string AttributeText(const TiXmlElement& element, const char* name) {
  const char* value = element.Attribute(name);
  return value != nullptr ? std::string(value) : std::string();
}

// The same walk the XML reader makes over tags, comments, CDATA sections and
// declarations, counting only how deeply elements nest. Quoted attribute
// values are skipped as the reader skips them, so a '>' or "/>" inside one
// does not mislead the count; anything the reader would reject stops its
// recursion anyway.
int ElementNestingDepth(const std::string& text) {
  const std::string::size_type n = text.size();
  int depth = 0;
  int deepest = 0;
  std::string::size_type i = 0;
  while (i < n) {
    if (text[i] != '<') {
      ++i;
      continue;
    }
    const char* skip_to = nullptr;
    if (text.compare(i, 4, "<!--") == 0) {
      skip_to = "-->";
    } else if (text.compare(i, 9, "<![CDATA[") == 0) {
      skip_to = "]]>";
    } else if (i + 1 < n && (text[i + 1] == '!' || text[i + 1] == '?')) {
      skip_to = ">";
    }
    if (skip_to != nullptr) {
      std::string::size_type end = text.find(skip_to, i + 2);
      if (end == std::string::npos) break;
      i = end + std::char_traits<char>::length(skip_to);
      continue;
    }
    const bool closing = i + 1 < n && text[i + 1] == '/';
    std::string::size_type j = i + 1;
    char quote = 0;
    for (; j < n; ++j) {
      const char c = text[j];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        break;
      }
    }
    const bool self_closing = !closing && j < n && text[j - 1] == '/';
    if (closing) {
      if (depth > 0) --depth;
    } else if (!self_closing) {
      ++depth;
      if (depth > deepest) deepest = depth;
    }
    i = j + 1;
  }
  return deepest;
}

void ReadModuleAttributes(const TiXmlElement& element, ModuleInfo* record) {
  record->id = AttributeText(element, "id");
  record->name = TrimSpaces(AttributeText(element, "name"));

  std::string version = AttributeText(element, "version");
  record->forced = version.find(kForcedMarker) != std::string::npos;
  record->version = record->forced ? ReplaceAll(version, kForcedMarker, "") : version;

  record->cab = AttributeText(element, "cab");
  record->cab2 = AttributeText(element, "cab2");
  record->option = AttributeText(element, "option");
  record->must = AttributeText(element, "must") == "Y";

  // The site tools wrap identifiers in brackets and escape the angle brackets
  // of registry conditions once more than XML needs, so the text is undone
  // here after the reader has decoded its own entities.
  std::string clsid = AttributeText(element, "clsid");
  clsid = ReplaceAll(clsid, "[", "");
  clsid = ReplaceAll(clsid, "]", "");
  clsid = ReplaceAll(clsid, "&nbsp;", " ");
  clsid = ReplaceAll(clsid, "&lt;", "<");
  clsid = ReplaceAll(clsid, "&gt;", ">");
  record->clsid = clsid;

  record->hash = AttributeText(element, "hash");
  record->helpurl = AttributeText(element, "helpurl");
}

void ReadConditions(const TiXmlElement& module, ModuleInfo* record, SetupInfoReading::Module* seen) {
  for (const TiXmlElement* condition = module.FirstChildElement("Condition");
       condition != nullptr; condition = condition->NextSiblingElement("Condition")) {
    const std::string type = AttributeText(*condition, "type");
    if (seen != nullptr) seen->condition_types.push_back(type);
    if (type == "os") {
      record->osVersion = AttributeText(*condition, "version");
      record->osBit = AttributeText(*condition, "bit");
    } else if (type == "browser") {
      record->browserVersion = AttributeText(*condition, "version");
      record->browserBit = AttributeText(*condition, "bit");
      record->browserLanguage = AttributeText(*condition, "language");
    }
  }
}

ModuleChain BuildChain(const std::string& xml, SetupInfoReading* reading) {
  if (ElementNestingDepth(xml) > kSetupInfoMaxDepth) return ModuleChain();

  TiXmlDocument document;
  document.Parse(xml.c_str(), nullptr, TIXML_DEFAULT_ENCODING);

  const TiXmlElement* root = document.FirstChildElement();
  if (root == nullptr) return ModuleChain();
  if (reading != nullptr) reading->has_root = true;

  ModuleChain chain;
  ModuleInfo* tail = nullptr;
  for (const TiXmlElement* module = root->FirstChildElement("Module"); module != nullptr;
       module = module->NextSiblingElement("Module")) {
    ModuleInfo* record = CreateModuleInfo();
    if (record == nullptr) throw std::bad_alloc();
    record->fetchResult = 0;
    record->next = nullptr;
    if (tail == nullptr) {
      chain.reset(record);
    } else {
      tail->next = record;
    }
    tail = record;
    ReadModuleAttributes(*module, record);
    SetupInfoReading::Module* seen = nullptr;
    if (reading != nullptr) {
      reading->modules.emplace_back();
      seen = &reading->modules.back();
      seen->has_must = module->Attribute("must") != nullptr;
      seen->must = AttributeText(*module, "must");
    }
    ReadConditions(*module, record, seen);
  }
  return chain;
}

}  // namespace

ModuleChain ParseSetupInfo(std::string xml) { return ParseSetupInfo(std::move(xml), nullptr); }

ModuleChain ParseSetupInfo(std::string xml, SetupInfoReading* reading) {
  if (reading != nullptr) *reading = SetupInfoReading();
  try {
    // The XML reader ends the text at its first zero byte, but its UTF-8
    // reading steps over a whole multi-byte character even when the text
    // stops inside one, up to three bytes past that zero byte, and reads on
    // from there. So the text is cut at its first zero byte and followed by
    // a few more: every such step then lands on a zero byte inside the
    // buffer, where the reader stops.
    xml.resize(std::strlen(xml.c_str()));
    xml.append(kReaderPadding, '\0');
    return BuildChain(xml, reading);
  } catch (const std::bad_alloc&) {
    if (reading != nullptr) *reading = SetupInfoReading();
    return ModuleChain();
  }
}

}  // namespace corvale
