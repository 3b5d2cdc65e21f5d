/*
 * Tests for building the status document a page reads. CheckRequiredInputs checks the request and
 * fills a message. StatusWord, IdentifyText and IsSelected each map one module field.
 * WriteStatusList follows a chain of ModuleInfo linked through next, keeps the modules the
 * selection letter picks, and asks a callback for each installed version. The shared Chain fixture
 * links two modules, and Installed supplies a fixed installed version for each id.
 */
#include "module/status_list.h"

#include <gtest/gtest.h>

#include <json.h>

#include <cstring>

namespace corvale {
namespace {

// Every field is filled, so a test can clear exactly one of them and see what that alone changes.
SetupInfoRequest FullInputs() {
  SetupInfoRequest in;
  in.server_url = "http://127.0.0.1/";
  in.domain_hash = "hash=";
  in.site_id = "s01";
  in.site_guid = "{guid}";
  in.user_agent = "agent";
  in.platform = "Win32";
  return in;
}

TEST(StatusList, MissingPropertyMessageNamesFourProperties) {
  std::string message;
  SetupInfoRequest in = FullInputs();
  EXPECT_TRUE(CheckRequiredInputs(in, &message));

  in.site_guid.clear();
  ASSERT_FALSE(CheckRequiredInputs(in, &message));
  // A missing site_guid or platform still fails the check, yet the message names nothing. Only the
  // four properties listed below are ever named.
  EXPECT_EQ("Not Exist Property(  )", message);

  in = FullInputs();
  in.platform.clear();
  EXPECT_FALSE(CheckRequiredInputs(in, &message));
  EXPECT_EQ("Not Exist Property(  )", message);

  SetupInfoRequest empty;
  empty.setup_info_path = "ignored";
  // Setting setup_info_path changes nothing, so it is not one of the checked inputs. Each name
  // missing from an empty request is followed by " ,", the last one included.
  ASSERT_FALSE(CheckRequiredInputs(empty, &message));
  EXPECT_EQ("Not Exist Property(  \"SKELLANURL\" ,  \"DOMAINHASH\" ,  \"SITEID\" ,  \"BROWSERUSERAGENT\" ,  )",
            message);
}

TEST(StatusList, WordsIdentifyAndSelection) {
  const struct {
    int status;
    const char* word;
  } words[] = {{0, "installed"},         {3, "installed"},   {10, "installed"},
               {2, "update"},            {1, "not installed"}, {4, "not installed"},
               {6, "not installed"},     {7, "pontara not setting..."},
               {8, "checking..."},       {9, "service not running..."}, {-5, "not installed"}};
  // Statuses 0, 3 and 10 all read "installed", and 2 reads "update". Any status outside the table,
  // negatives included, falls back to "not installed".
  for (const auto& w : words) EXPECT_STREQ(w.word, StatusWord(w.status)) << w.status;

  // Only the recognised type prefixes are cut off, since "a:b:c" comes back whole. Every backslash
  // in the result is doubled.
  EXPECT_EQ("{AAAA}", IdentifyText("ACTIVEX:{AAAA}"));
  EXPECT_EQ("a:b:c", IdentifyText("a:b:c"));
  EXPECT_EQ("HKLM\\\\Software\\\\x", IdentifyText("HKLM\\Software\\x"));
  EXPECT_EQ("LOCAL;%ProgramFiles%\\\\A\\\\a.exe", IdentifyText("APPLICATION2:LOCAL;%ProgramFiles%\\A\\a.exe"));

  // A default ModuleInfo is optional. "M" selects must modules only, "O" selects optional ones
  // only, and "A", any other letter or an empty selection keeps every module.
  ModuleInfo must, optional;
  must.must = true;
  EXPECT_TRUE(IsSelected("A", must) && IsSelected("A", optional));
  EXPECT_TRUE(IsSelected("M", must) && !IsSelected("M", optional));
  EXPECT_TRUE(!IsSelected("O", must) && IsSelected("O", optional));
  EXPECT_TRUE(IsSelected("x", must) && IsSelected("", optional));
}

// Module a is must with every environment field set and status 2, and its next points at b. Module
// b is optional, leaves the environment empty and carries "Self_Check" as its version with status
// 10.
struct Chain {
  ModuleInfo a, b;
  Chain() {
    a.id = "m1";
    a.name = "Alpha";
    a.must = true;
    a.clsid = "ACTIVEX:{11111111-2222-3333-4444-555555555555}";
    a.version = "1.0.0.2";
    a.cab = "http://x/a.cab";
    a.osVersion = "windows[7-]";
    a.osBit = "32;64";
    a.browserVersion = "ie[8-]";
    a.browserBit = "32";
    a.browserLanguage = "ko";
    a.status = 2;
    a.next = &b;
    b.id = "m2";
    b.name = "Beta";
    b.clsid = "APPLICATION2:LOCAL;C\\b.exe";
    b.version = "Self_Check";
    b.status = 10;
  }
};

std::string Installed(const ModuleInfo& m) { return m.id == "m1" ? "1.0.0.1" : "2.5"; }

TEST(StatusList, DocumentIsOneLineInFieldOrder) {
  Chain chain;
  std::string doc = WriteStatusList("windows 7(64)", "ie[11.0]", "agent", &chain.a, "A", Installed);
  EXPECT_EQ(std::string::npos, doc.find('\n'));
  EXPECT_EQ(
      "{  \"local\":{    \"platform\":\"windows 7(64)\" ,    \"browser\":\"ie[11.0]\" ,    \"useragent\":\"agent\"  "
      "},  \"plugins\":[    {    \"name\":\"Alpha\",    \"id\":\"m1\",    \"must\":\"true\",    "
      "\"identify\":\"{11111111-2222-3333-4444-555555555555}\",    \"type\":\"ACTIVEX\",    "
      "\"url\":\"http://x/a.cab\",    \"url2\":\"\",    \"version\":\"1.0.0.2\",    \"enviroment\":{      "
      "\"os\":\"windows[7-](32;64)\",      \"browser\":\"ie[8-](32)\",      \"language\":\"ko\"    },    "
      "\"status\":{      \"version\":\"1,0,0,1\",      \"status\":\"update\"    }  },    {    \"name\":\"Beta\",  "
      "  \"id\":\"m2\",    \"must\":\"false\",    \"identify\":\"LOCAL;C\\\\b.exe\",    \"type\":\"APPLICATION2\",  "
      "  \"url\":\"\",    \"url2\":\"\",    \"version\":\"2.5\",    \"enviroment\":{      \"os\":\"()\",      "
      "\"browser\":\"()\",      \"language\":\"\"    },    \"status\":{      \"version\":\"2,5\",      "
      "\"status\":\"installed\"    }  }  ]}",
      doc);
  // Well-formed names give a document a JSON reader accepts.
  json_value* parsed = json_parse(doc.c_str(), doc.size());
  // The reader must accept the one-line document, spacing and all.
  EXPECT_NE(nullptr, parsed);
  json_value_free(parsed);
}

// A backslash the site wrote is doubled in every field, so the page reads
// the text as written; a double quote is left as it is (the bridge then
// hands the whole text over quoted).
TEST(StatusList, BackslashesAreDoubledQuotesAreNot) {
  Chain chain;
  chain.a.name = "C:\\Tools\\Agent";
  chain.a.id = "id\\1";
  chain.a.cab = "\\\\share\\a.cab";
  chain.b.name = "Say \"hi\"";
  std::string doc = WriteStatusList("p", "b", "u", &chain.a, "A", Installed);
  EXPECT_NE(std::string::npos, doc.find("\"name\":\"C:\\\\Tools\\\\Agent\""));
  EXPECT_NE(std::string::npos, doc.find("\"id\":\"id\\\\1\""));
  EXPECT_NE(std::string::npos, doc.find("\"url\":\"\\\\\\\\share\\\\a.cab\""));
  // The quotes stay raw, so this document is not valid JSON. That is why the name is reset before
  // parsing.
  EXPECT_NE(std::string::npos, doc.find("\"name\":\"Say \"hi\"\""));
  chain.b.name = "Beta";
  doc = WriteStatusList("p", "b", "u", &chain.a, "A", Installed);
  json_value* parsed = json_parse(doc.c_str(), doc.size());
  ASSERT_NE(nullptr, parsed);
  // The reader gets the name back as the site wrote it.
  const json_value* plugins = NULL;
  for (unsigned int i = 0; i < parsed->u.object.length; ++i) {
    if (std::string(parsed->u.object.values[i].name) == "plugins") plugins = parsed->u.object.values[i].value;
  }
  ASSERT_NE(nullptr, plugins);
  const json_value* first = plugins->u.array.values[0];
  // values[0] is the name, because name is the first field of every entry.
  EXPECT_EQ(std::string("C:\\Tools\\Agent"), first->u.object.values[0].value->u.string.ptr);
  json_value_free(parsed);
}

TEST(StatusList, SelectionAndNothingApplies) {
  Chain chain;
  // "M" keeps must Alpha and drops optional Beta.
  std::string must = WriteStatusList("p", "b", "u", &chain.a, "M", Installed);
  EXPECT_NE(std::string::npos, must.find("\"Alpha\""));
  EXPECT_EQ(std::string::npos, must.find("\"Beta\""));
  std::string optional = WriteStatusList("p", "b", "u", &chain.a, "O", Installed);
  EXPECT_EQ(std::string::npos, optional.find("\"Alpha\""));
  EXPECT_NE(std::string::npos, optional.find("{    \"name\":\"Beta\""));  // no comma before the first entry

  // With both modules must, "O" selects nothing. The plugins array is then empty, written as "[
  // ]".
  chain.b.must = true;
  EXPECT_EQ("{  \"local\":{    \"platform\":\"p\" ,    \"browser\":\"b\" ,    \"useragent\":\"u\"  },  "
            "\"plugins\":[  ]}",
            WriteStatusList("p", "b", "u", &chain.a, "O", Installed));

  ModuleInfo nothing;
  // A lone module with fetchResult 100 yields no entry even under "A". Its document matches the
  // one with nothing selected.
  nothing.fetchResult = 100;
  EXPECT_EQ(WriteStatusList("p", "b", "u", &chain.a, "O", Installed),
            WriteStatusList("p", "b", "u", &nothing, "A", Installed));
}

TEST(StatusList, UnknownStatusIsStoredAsNotInstalled) {
  Chain chain;
  // WriteStatusList writes back to the chain: status 42 is unknown, so it is rewritten in place to
  // 1.
  chain.a.status = 42;
  // The trailing carriage return of the user agent must not reach the document.
  std::string doc = WriteStatusList("p", "b", "u\r\n", &chain.a, "A", Installed);
  EXPECT_EQ(1, chain.a.status);
  EXPECT_NE(std::string::npos, doc.find("\"status\":\"not installed\""));
  EXPECT_EQ(std::string::npos, doc.find('\r'));
}

}  // namespace
}  // namespace corvale
