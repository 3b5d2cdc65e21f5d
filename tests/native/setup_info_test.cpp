/*
 * Checks ParseSetupInfo, which reads a setup-info XML document and returns a ModuleChain owning a
 * singly linked list of ModuleInfo records. There is one record per Module element that sits
 * directly under the root, linked through next in document order. The tests cover how each
 * attribute is cleaned: the trimmed name, the ";[F]" version marker, the exact "Y" for must, and
 * the bracket and second-level entity removal in clsid. They also cover how Condition children
 * fill the os and browser fields, which documents give a null chain, and the limits on nesting
 * depth and on damaged input. The last test covers CreateModuleInfo, DestroyModuleInfo,
 * FreeModuleChain and releasing ownership.
 */
#include "core/setup_info.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace corvale {
namespace {

// Wraps one Module under a SetupInfo root, with body placed between the Module tags. The
// attributes text is pasted into the start tag as written, so callers supply the quotes. For
// example ModuleXml("id=\"1\"") gives <SetupInfo><Module id="1"></Module></SetupInfo>.
std::string ModuleXml(const std::string& attributes, const std::string& body = "") {
  return "<SetupInfo><Module " + attributes + ">" + body + "</Module></SetupInfo>";
}

// Parses a document holding one module and returns a copy of the one field
// picked by the caller, failing the test when there is not exactly one module.
template <typename Pick>
auto ParseOne(const std::string& xml, Pick pick) -> decltype(pick(ModuleInfo())) {
  ModuleChain chain = ParseSetupInfo(xml);
  EXPECT_NE(nullptr, chain.get()) << xml;
  // A null chain has already been recorded as a failure just above. Returning a value-initialised
  // field (an empty string, or false) lets the caller's comparison run without dereferencing null.
  if (!chain) return decltype(pick(ModuleInfo()))();
  // A non-null next means the document produced more than the one module the case was built for.
  EXPECT_EQ(nullptr, chain->next) << xml;
  return pick(*chain);
}

// The root is named List, the document opens with a declaration and a comment, and the start tag
// carries an unknown extra attribute and loose text; none of these change what is read. The
// expectations show the trimmed name, the version with its ";[F]" marker cut out and forced set,
// and clsid without its brackets.
TEST(ParseSetupInfo, ReadsEveryAttributeAndCondition) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!-- produced by the site tools -->\n"
      "<List>\n"
      " <Module id=\"7\" name=\"  Key Guard \" version=\"1.0.2.3;[F]\" cab=\"http://m/a.exe\"\n"
      "   cab2=\"http://b/a.exe\" option=\"/S\" must=\"Y\" clsid=\"[APPLICATION:KeyGuardSvc]\"\n"
      "   hash=\"ab01\" helpurl=\"http://h/\" extra=\"ignored\">text is ignored\n"
      "  <Condition type=\"os\" version=\"windows[7-]\" bit=\"32;64\"/>\n"
      "  <Condition type=\"browser\" version=\"ie[8-];chrome[50-]\" bit=\"32\" language=\"ko\"/>\n"
      " </Module>\n"
      "</List>";
  ModuleChain chain = ParseSetupInfo(xml);
  ASSERT_NE(nullptr, chain.get());
  const ModuleInfo& m = *chain;
  EXPECT_EQ("7", m.id);
  EXPECT_EQ("Key Guard", m.name);
  EXPECT_EQ("1.0.2.3", m.version);
  EXPECT_TRUE(m.forced);
  EXPECT_EQ("http://m/a.exe", m.cab);
  EXPECT_EQ("http://b/a.exe", m.cab2);
  EXPECT_EQ("/S", m.option);
  EXPECT_TRUE(m.must);
  EXPECT_EQ("APPLICATION:KeyGuardSvc", m.clsid);
  EXPECT_EQ("ab01", m.hash);
  EXPECT_EQ("http://h/", m.helpurl);
  EXPECT_EQ("windows[7-]", m.osVersion);
  EXPECT_EQ("32;64", m.osBit);
  EXPECT_EQ("ie[8-];chrome[50-]", m.browserVersion);
  EXPECT_EQ("32", m.browserBit);
  EXPECT_EQ("ko", m.browserLanguage);
  // A fresh record starts with fetchResult 0, status 1 and installed false, the same values
  // CreateModuleInfo gives in the last test.
  EXPECT_EQ(0, m.fetchResult);
  EXPECT_EQ(1, m.status);  // not evaluated yet: not installed
  EXPECT_FALSE(m.installed);
  EXPECT_EQ(nullptr, m.next);
}

// Every ";[F]" is cut out wherever it stands, and any one of them sets forced, so "1.2;[F].3;[F]"
// becomes "1.2.3". The marker must match exactly, semicolon and capital F included; otherwise the
// version is kept untouched and forced stays false.
TEST(ParseSetupInfo, VersionMarkers) {
  struct Case {
    const char* attribute;
    const char* version;
    bool forced;
  } const cases[] = {
      {"1.2.3.4;[F]", "1.2.3.4", true},
      {"1.2;[F].3;[F]", "1.2.3", true},
      {";[F];[F]", "", true},
      {"1.2.3.4", "1.2.3.4", false},
      {"1.2.3.4;[f]", "1.2.3.4;[f]", false},
      {"1.2.3.4[F]", "1.2.3.4[F]", false},
      {"Self_Check", "Self_Check", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    const std::string xml = ModuleXml(std::string("version=\"") + c.attribute + "\"");
    // ParseOne returns one field per call, so the document is parsed once for the version and
    // again for forced.
    EXPECT_EQ(c.version, ParseOne(xml, [](const ModuleInfo& m) { return m.version; })) << xml;
    EXPECT_EQ(c.forced, ParseOne(xml, [](const ModuleInfo& m) { return m.forced; })) << xml;
  }
}

// must is true only when the value is exactly "Y": no trimming, no case folding and no longer
// words. An absent attribute reads as false.
TEST(ParseSetupInfo, MustIsExactlyUpperY) {
  struct Case {
    const char* attribute;
    bool must;
  } const cases[] = {
      {"must=\"Y\"", true},     {"must=\"y\"", false},   {"must=\"Y \"", false},
      {"must=\" Y\"", false},   {"must=\"YES\"", false}, {"must=\"\"", false},
      {"must=\"N\"", false},    {"", false},
  };
  for (const Case& c : cases) {
    const std::string xml = ModuleXml(c.attribute);
    EXPECT_EQ(c.must, ParseOne(xml, [](const ModuleInfo& m) { return m.must; })) << xml;
  }
}

// Only spaces are trimmed from both ends, and runs of spaces inside the name stay. A tab survives
// whether it is written literally or as a character reference, so the reader hands over a literal
// tab in the value unchanged.
TEST(ParseSetupInfo, NameLosesOnlyBlanksAtItsEnds) {
  struct Case {
    const char* attribute;
    const char* name;
  } const cases[] = {
      {"  Key  Guard  ", "Key  Guard"},
      {"\tKey ", "\tKey"},               // a tab is not a blank
      {"&#9;Key", "\tKey"},
      {"   ", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    const std::string xml = ModuleXml(std::string("name=\"") + c.attribute + "\"");
    EXPECT_EQ(c.name, ParseOne(xml, [](const ModuleInfo& m) { return m.name; })) << xml;
  }
}

// The reader decodes XML entities first. Then every square bracket is removed and a second layer
// of lt, gt and nbsp entities is decoded, nbsp becoming a plain space. An ampersand entity is not
// decoded again, so "&amp;amp;lt;" ends as "&amp;lt;". Because brackets go first, "&amp;[lt;]"
// becomes "&lt;" and then "<".
TEST(ParseSetupInfo, ClsidCleanUpOnTopOfXmlDecoding) {
  struct Case {
    const char* attribute;  // as written in the document
    const char* clsid;
  } const cases[] = {
      {"[{11111111-2222-3333-4444-555555555555}]", "{11111111-2222-3333-4444-555555555555}"},
      {"[[ACTIVEX]]:[x]", "ACTIVEX:x"},
      {"APPLICATION2:HKLM;Software\\Key;Path", "APPLICATION2:HKLM;Software\\Key;Path"},
      // The document escapes the ampersand of the site tools' own entities.
      {"a&amp;nbsp;b", "a b"},
      {"&amp;lt;x&amp;gt;", "<x>"},
      {"&amp;amp;lt;", "&amp;lt;"},  // one level of extra escaping only
      // Entities the reader decodes itself arrive as their characters.
      {"&lt;x&gt;", "<x>"},
      {"&amp;lt&amp;gt;", "&lt>"},  // no ';', no entity
      {"&amp;[lt;]", "<"},           // brackets go before the entities
      {"", ""},
  };
  for (const Case& c : cases) {
    const std::string xml = ModuleXml(std::string("clsid=\"") + c.attribute + "\"");
    EXPECT_EQ(c.clsid, ParseOne(xml, [](const ModuleInfo& m) { return m.clsid; })) << xml;
  }
}

TEST(ParseSetupInfo, ConditionsByExactType) {
  // A later Condition of a type overwrites the earlier one; other types,
  // an upper-case type or a missing type are ignored.
  const std::string body =
      "<Condition type=\"os\" version=\"windows[xp-]\" bit=\"32\"/>"
      "<Condition type=\"os\" version=\"windows[7-]\" bit=\"64\"/>"
      "<Condition type=\"OS\" version=\"ignored\" bit=\"ignored\"/>"
      "<Condition type=\"browser \" version=\"ignored\"/>"
      "<Condition version=\"ignored\"/>"
      "<Condition type=\"language\" version=\"ignored\"/>"
      "<Conditions type=\"os\" version=\"ignored\"/>"
      "<Condition type=\"browser\" version=\"chrome[60-]\"/>";
  // The second os Condition overwrites the first, so osVersion and osBit both come from it rather
  // than mixing the two.
  ModuleChain chain = ParseSetupInfo(ModuleXml("id=\"1\"", body));
  ASSERT_NE(nullptr, chain.get());
  EXPECT_EQ("windows[7-]", chain->osVersion);
  EXPECT_EQ("64", chain->osBit);
  EXPECT_EQ("chrome[60-]", chain->browserVersion);
  EXPECT_EQ("", chain->browserBit);       // missing attributes read as empty
  EXPECT_EQ("", chain->browserLanguage);
}

// A self-closed Module with no attributes, under a root named r, still yields a record, with every
// text field empty and both flags false.
TEST(ParseSetupInfo, ModuleWithoutConditionsOrAttributes) {
  ModuleChain chain = ParseSetupInfo("<r><Module/></r>");
  ASSERT_NE(nullptr, chain.get());
  const ModuleInfo& m = *chain;
  // Pointers to the members let one loop check all fourteen string fields; a string field added to
  // ModuleInfo is not covered until it is listed here.
  for (const std::string* text : {&m.id, &m.name, &m.version, &m.cab, &m.cab2, &m.option,
                                  &m.clsid, &m.hash, &m.helpurl, &m.osVersion, &m.osBit,
                                  &m.browserVersion, &m.browserBit, &m.browserLanguage}) {
    EXPECT_EQ("", *text);
  }
  EXPECT_FALSE(m.forced);
  EXPECT_FALSE(m.must);
}

// Follows the raw next pointers from the chain's head and collects the ids in chain order; a null
// chain gives an empty vector.
std::vector<std::string> ChainIds(const ModuleChain& chain) {
  std::vector<std::string> ids;
  for (const ModuleInfo* m = chain.get(); m != nullptr; m = m->next) ids.push_back(m->id);
  return ids;
}

// Only elements named exactly Module that sit directly under the root count, whatever the root is
// named. The Module inside Group, the lower-case module and the Module nested inside module b are
// all skipped, so the chain is a, b, c.
TEST(ParseSetupInfo, ModulesInDocumentOrderUnderAnyRoot) {
  const std::string xml =
      "<?xml version=\"1.0\"?><!-- x --><AnyRootName>"
      "<Module id=\"a\"/><Other id=\"not\"/>"
      "<Group><Module id=\"nested\"/></Group>"
      "<module id=\"lower\"/>"
      "<Module id=\"b\"><Module id=\"inner\"/></Module>"
      "<Module id=\"c\"/>"
      "</AnyRootName>";
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), ChainIds(ParseSetupInfo(xml)));
}

// Each of these yields a null chain: empty or blank text, text that is not XML, a declaration or
// comment with no element, a root without directly nested Module elements, broken tags, an
// unterminated attribute whose value swallows the Module, or three bytes with no element.
TEST(ParseSetupInfo, NothingToReadGivesNoChain) {
  const char* const documents[] = {
      "",
      "   ",
      "not xml at all",
      "<?xml version=\"1.0\"?>",
      "<!-- only a comment -->",
      "<root/>",
      "<root><module id=\"1\"/><Other/></root>",
      "<root>text <Group><Module id=\"deeper\"/></Group></root>",
      "<<<>>>",
      "<root attr=\"unterminated><Module id=\"1\"/></root>",
      "\xEF\xBB\xBF",
  };
  for (const char* xml : documents) {
    EXPECT_EQ(nullptr, ParseSetupInfo(xml).get()) << xml;
  }
}

TEST(ParseSetupInfo, TruncatedDocumentKeepsWhatWasRead) {
  // The reader's errors are not examined: modules read before the damage
  // count, and so does the damaged one as far as the reader got.
  const std::string xml = "<r><Module id=\"a\"/><Module id=\"b\"/><Module id=\"c\" name=";
  EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), ChainIds(ParseSetupInfo(xml)));
  // The cut inside the second start tag's name leaves only the first module.
  EXPECT_EQ((std::vector<std::string>{"a"}), ChainIds(ParseSetupInfo("<r><Module id=\"a\"/><Modu")));
}

// The input is a std::string, yet the embedded NUL ends what is read, so module b after it never
// reaches the chain.
TEST(ParseSetupInfo, TextAfterNulIsNotRead) {
  std::string xml = "<r><Module id=\"a\"/>";
  xml.push_back('\0');
  xml += "<Module id=\"b\"/></r>";
  EXPECT_EQ((std::vector<std::string>{"a"}), ChainIds(ParseSetupInfo(xml)));
}

// Wraps inner in depth levels of e elements whose attribute values hold "/>" in double quotes and
// ">" in single quotes, so a depth count that scanned for those characters without honouring
// quotes would miscount. For example Nested(2, "X") is two such start tags, then X, then
// "</e></e>".
std::string Nested(int depth, const std::string& inner) {
  std::string xml;
  for (int i = 0; i < depth; ++i) xml += "<e a=\"/>\" b='>'>";
  xml += inner;
  for (int i = 0; i < depth; ++i) xml += "</e>";
  return xml;
}

// A balanced document 200000 levels deep gives a null chain rather than a crash.
TEST(ParseSetupInfo, AbsurdNestingIsRefusedInsteadOfOverflowingTheStack) {
  EXPECT_EQ(nullptr, ParseSetupInfo(Nested(200000, "")).get());
  // Unclosed as well: a truncated document must not get through either.
  EXPECT_EQ(nullptr, ParseSetupInfo(std::string(200000, '<') + "a>").get());
  // 200000 "<a>" start tags with no end tags must give a null chain as well.
  std::string open;
  for (int i = 0; i < 200000; ++i) open += "<a>";
  EXPECT_EQ(nullptr, ParseSetupInfo(open).get());
}

TEST(ParseSetupInfo, OrdinaryNestingAndManySiblingsAreRead) {
  // Quoted '>' and "/>" inside values, comments and CDATA do not disturb
  // the depth count; neither do many self-closed siblings.
  ModuleChain nested = ParseSetupInfo(Nested(kSetupInfoMaxDepth - 2, "<Module id=\"x\"/>"));
  EXPECT_EQ(nullptr, nested.get());  // deep Modules are not root children
  // The comment and the CDATA section hold "<a>" text that is not markup and must not raise the
  // depth.
  std::string xml = "<r><!-- <a><a><a> --><![CDATA[<a><a>]]>";
  // Each of the 5000 siblings carries "/>" inside a quoted clsid and has a child Condition, so a
  // per-sibling miscount would build up over the run.
  for (int i = 0; i < 5000; ++i) xml += "<Module id=\"m\" clsid=\"a/>b\"><Condition type=\"os\"/></Module>";
  xml += "</r>";
  ModuleChain chain = ParseSetupInfo(xml);
  // All 5000 are root children, so each becomes one record in the chain.
  EXPECT_EQ(5000u, CountModuleChain(chain.get()));
}

TEST(ParseSetupInfo, DepthLimitIsExact) {
  // Root at depth 1, Module at depth 2: a wrapper chain reaching exactly the
  // limit is still parsed, one level more is refused.
  auto document = [](int depth) {
    std::string xml = "<r><Module id=\"m\">";
    for (int i = 2; i < depth; ++i) xml += "<x>";
    for (int i = 2; i < depth; ++i) xml += "</x>";
    return xml + "</Module></r>";
  };
  EXPECT_EQ(1u, CountModuleChain(ParseSetupInfo(document(kSetupInfoMaxDepth)).get()));
  // One level more and the whole document is refused, even the Module that sits at level 2.
  EXPECT_EQ(nullptr, ParseSetupInfo(document(kSetupInfoMaxDepth + 1)).get());
}

// Counts matches that may overlap, restarting one character after each hit, so "aa" occurs twice
// in "aaa".
std::size_t Occurrences(const std::string& text, const std::string& word) {
  std::size_t count = 0;
  for (std::string::size_type at = text.find(word); at != std::string::npos;
       at = text.find(word, at + 1)) {
    ++count;
  }
  return count;
}

// Runs 3000 rounds of 1 to 6 random edits on a valid document and parses each result. Beyond not
// crashing, the chain may never hold more records than there are "<Module" texts before the first
// NUL.
TEST(ParseSetupInfo, DamagedDocumentsNeverCrash) {
  const std::string original =
      "<?xml version=\"1.0\"?><r><Module id=\"1\" name=\" a \" version=\"1.0;[F]\" "
      "clsid=\"[&amp;lt;x&amp;gt;]\" must=\"Y\"><Condition type=\"os\" version=\"windows[7-]\" "
      "bit=\"32;64\"/><Condition type=\"browser\" version=\"ie[8-]\"/></Module>"
      "<!-- c --><Module id=\"2\"><![CDATA[<Module>]]></Module></r>";
  // The literal holds an explicit NUL before its terminating one. sizeof - 1 drops only the
  // terminator, so the NUL and the high byte can both be picked.
  const char kSpecial[] = "<>/\"'&;[]!?-= \0\xff";
  // A fixed seed makes every run apply the same edits, so a failing round can be repeated.
  std::mt19937 random(20261212);
  for (int round = 0; round < 3000; ++round) {
    std::string xml = original;
    const int edits = 1 + static_cast<int>(random() % 6);
    // The empty check stops further edits once a truncation leaves nothing, because every edit
    // takes its position modulo the size.
    for (int e = 0; e < edits && !xml.empty(); ++e) {
      const std::size_t at = random() % xml.size();
      // The four edits are: overwrite one byte with a special character, erase up to 11 bytes,
      // insert up to 39 bytes copied from elsewhere in the document (substr clamps at the end), or
      // cut the document at the position.
      switch (random() % 4) {
        case 0: xml[at] = kSpecial[random() % (sizeof(kSpecial) - 1)]; break;
        case 1: xml.erase(at, random() % 12); break;
        case 2: xml.insert(at, xml.substr(random() % xml.size(), random() % 40)); break;
        default: xml.resize(at); break;
      }
    }
    ModuleChain chain = ParseSetupInfo(xml);
    // Text after a NUL is not read, as an earlier test shows, so only the part before it is
    // searched. With no NUL, find gives npos and substr keeps the whole string.
    std::string readable = xml.substr(0, xml.find('\0'));
    EXPECT_LE(CountModuleChain(chain.get()), Occurrences(readable, "<Module")) << xml;
  }
}

// A new record starts with empty text, fetchResult 0, status 1 and no next. Destroying a null
// record and freeing a null chain are both accepted.
TEST(ModuleChain, CreateFreeAndOwn) {
  ModuleInfo* record = CreateModuleInfo();
  ASSERT_NE(nullptr, record);
  EXPECT_EQ("", record->id);
  EXPECT_EQ(0, record->fetchResult);
  EXPECT_EQ(1, record->status);
  EXPECT_EQ(nullptr, record->next);
  DestroyModuleInfo(record);
  DestroyModuleInfo(nullptr);
  FreeModuleChain(nullptr);

  // A long chain is freed without recursion; released heads can be freed
  // by hand and re-owned.
  ModuleInfo* head = nullptr;
  // Records are prepended, so head ends as the last one created. The long id gives each record a
  // string that owns heap memory of its own.
  for (int i = 0; i < 200000; ++i) {
    ModuleInfo* m = CreateModuleInfo();
    ASSERT_NE(nullptr, m);
    m->id = "id that does not fit a short string buffer";
    m->next = head;
    head = m;
  }
  EXPECT_EQ(200000u, CountModuleChain(head));
  // ModuleChain takes ownership of the list, and release hands it back without freeing it, so
  // FreeModuleChain frees it exactly once.
  ModuleChain owner(head);
  ModuleInfo* raw = owner.release();
  FreeModuleChain(raw);
}

}  // namespace
}  // namespace corvale
