// The install manager's reading of its command line and of the per-site
// text overrides.
#include "admin/parameter_map.h"

#include <gtest/gtest.h>

#include "admin/percent_decode.h"
#include "admin/start_outcome.h"
#include "admin/ui_text_override.h"

namespace corvale {
namespace {

const char kRequired[] = "su=s&cu=c&bv=v&bb=b&gu=g&ocxv=1.0&rrn=77";

TEST(ParseParameterString, RequiredParametersAndRequestNumber) {
  ParameterMap map;
  EXPECT_EQ(kParametersIncomplete, map.ParseStatus());
  EXPECT_EQ(-1, map.RequestNumber());
  ASSERT_EQ(kParametersComplete, ParseParameterString(kRequired, &map));
  EXPECT_EQ(kParametersComplete, map.ParseStatus());
  EXPECT_EQ(77, map.RequestNumber());

  // Each required key missing or empty in turn; an earlier complete parse
  // leaves nothing behind. A number that was given is kept even so, so that
  // the failure reaches the library waiting under it.
  const struct {
    const char* text;
    int number;
  } incomplete[] = {
      {"", -1},
      {"cu=c&bv=v&bb=b&gu=g&ocxv=1.0&rrn=77", 77},
      {"su=s&cu=&bv=v&bb=b&gu=g&ocxv=1.0&rrn=77", 77},
      {"su=s&cu=c&bb=b&gu=g&ocxv=1.0&rrn=78", 78},
      {"su=s&cu=c&bv=v&gu=g&ocxv=1.0&rrn=77", 77},
      {"su=s&cu=c&bv=v&bb=b&ocxv=1.0&rrn=77", 77},
      {"su=s&cu=c&bv=v&bb=b&gu=g&rrn=77", 77},
      {"su=s&cu=c&bv=v&bb=b&gu=g&ocxv=1.0", -1},
      {"su=s&cu=c&bv=v&bb=b&gu=g&ocxv=1.0&rrn=", -1},
      {"su=s&cu=c&bv=v&bb=b&gu=g&ocxv=1.0&regrandnum=77", -1},  // long names are no keys
  };
  for (const auto& c : incomplete) {
    ParseParameterString(kRequired, &map);
    EXPECT_EQ(kParametersIncomplete, ParseParameterString(c.text, &map)) << c.text;
    EXPECT_EQ(kParametersIncomplete, map.ParseStatus());
    EXPECT_EQ(c.number, map.RequestNumber()) << c.text;
    EXPECT_EQ("", map.Get("uitype"));
  }
  // A lone "%" is kept, so the number is present; atoi reads it as 0.
  EXPECT_EQ(kParametersComplete, ParseParameterString("su=s&cu=c&bv=v&bb=b&gu=g&ocxv=1.0&rrn=%", &map));
  EXPECT_EQ(0, map.RequestNumber());
}

TEST(ParseParameterString, KeysPiecesAndDecoding) {
  const struct {
    const char* extra;
    const char* name;
    const char* value;
  } cases[] = {
      {"&SU=upper", "siteurl", "upper"},             // keys are case-folded
      {"&%53u=decoded", "siteurl", "decoded"},       // ...after decoding
      {"&nu=a%3Db", "leftnavigateurl", "a=b"},       // an encoded "=" is a value byte
      {"&nu=a=b", "leftnavigateurl", ""},            // two "=": the piece is ignored
      {"&nu", "leftnavigateurl", ""},                // no "=": ignored
      {"&nu=a+b", "leftnavigateurl", "a+b"},         // "+" stays
      {"&nu=100%zz", "leftnavigateurl", "100%zz"},   // "%" without hex digits stays
      {"&nu=%4", "leftnavigateurl", "%4"},           // "%" near the end stays
      {"&nu=x%", "leftnavigateurl", "x%"},
      {"&nu=%e4%B0", "leftnavigateurl", "\xe4\xb0"},  // either case of hex digits
      {"&nu=1&nu=2", "leftnavigateurl", "2"},         // the last one wins
      {"&&nu=ok&", "leftnavigateurl", "ok"},          // empty pieces are harmless
      {"&unknown=1&nu=ok", "leftnavigateurl", "ok"},
      {"&cuim=%3C2223eng%3EX%3C%2F2223eng%3E", "skellanuimsg", "<2223eng>X</2223eng>"},
  };
  for (const auto& c : cases) {
    ParameterMap map;
    EXPECT_EQ(kParametersComplete, ParseParameterString(std::string(kRequired) + c.extra, &map)) << c.extra;
    EXPECT_EQ(c.value, map.Get(c.name)) << c.extra;
  }
  ParameterMap map;
  ParseParameterString(std::string(kRequired) + "&unknown=1", &map);
  EXPECT_EQ(7u, map.Values().size());
  EXPECT_EQ("", map.Get("unknown"));
  EXPECT_EQ(7u, map.Values().size());  // a lookup inserts nothing
}

TEST(ParseParameterString, AllShortKeys) {
  const char* const pairs[][2] = {
      {"su", "siteurl"}, {"cu", "skellanurl"}, {"au", "skellanadminurl"}, {"bv", "browserver"},
      {"bb", "browserbit"}, {"dm", "debugmode"}, {"ui", "uitype"}, {"md", "mode"},
      {"nu", "leftnavigateurl"}, {"li", "toplargeimgurl"}, {"si", "topsmallimgurl"}, {"gu", "siteguid"},
      {"sn", "serial"}, {"ocxv", "ocxversion"}, {"uport", "udpport"}, {"rrn", "regrandnum"},
      {"nui", "normaluiinit"}, {"sui", "simpleuiinit"}, {"nuiic", "normaluiinitinstallcheck"},
      {"nuiuc", "normaluiinituninstallcheck"}, {"cuim", "skellanuimsg"}, {"tiu", "titleimgurl"},
      {"idmi", "individmoduleinfo"}, {"ec", "enccom"}, {"hoha", "hoha"}, {"clp", "skellanlogpath"},
      {"csp", "skellanserialpath"}, {"cpp", "skellanpluginpath"}, {"stch", "statuscheck"},
      {"cat", "completealert"}, {"ias", "installappsel"},
  };
  std::string text;
  for (const auto& pair : pairs) text += std::string("&") + pair[0] + "=v" + pair[1];
  ParameterMap map;
  EXPECT_EQ(kParametersComplete, ParseParameterString(text, &map));
  EXPECT_EQ(31u, map.Values().size());
  for (const auto& pair : pairs) EXPECT_EQ(std::string("v") + pair[1], map.Get(pair[1])) << pair[0];
}

TEST(PercentDecode, BytesAndLeftovers) {
  std::string out;
  EXPECT_EQ(0, PercentDecode("%00%41%7a%7A%", &out));
  EXPECT_EQ(std::string("\0Azz%", 5), out);
  EXPECT_EQ(0, PercentDecode("%%41", &out));
  EXPECT_EQ("%A", out);
  EXPECT_EQ(0, PercentDecode("", &out));
  EXPECT_EQ("", out);
}

TEST(StartOutcome, ModeThenUiType) {
  const struct {
    const char* extra;
    int outcome;
  } cases[] = {
      {"&md=1&ui=1", kExitShowDialog}, {"&md=1&ui=2", kExitShowDialog}, {"&md=1&ui=3", kExitShowDialog},
      {"&md=0&ui=1", kExitModeNotShown}, {"&ui=1", kExitModeNotShown}, {"&md=01&ui=1", kExitModeNotShown},
      {"&md=0&ui=4", kExitModeNotShown}, {"&md=1&ui=4", kExitUiTypeNotShown}, {"&md=1", kExitUiTypeNotShown},
      {"&md=1&ui=1%20", kExitUiTypeNotShown},
  };
  for (const auto& c : cases) {
    ParameterMap map;
    ParseParameterString(std::string(kRequired) + c.extra, &map);
    EXPECT_EQ(c.outcome, StartOutcome(map)) << c.extra;
  }
}

TEST(FindUiTextOverride, TagsOfTheUiLanguage) {
  const unsigned short english = 1033;
  const std::wstring both = L"<2223>\xD30C\xB77C\xBBF8\xD130</2223><2223eng>Bad site data</2223eng>";
  const std::wstring english_only = L"<2223eng>Bad site data</2223eng><103eng>no net</103eng>";
  const struct {
    const std::wstring* messages;
    unsigned long id;
    unsigned short language;
    bool found;
    const wchar_t* text;
  } cases[] = {
      {&both, 2223, english, true, L"Bad site data"},
      {&both, 2223, kKoreanLanguage, true, L"\xD30C\xB77C\xBBF8\xD130"},
      {&english_only, 2223, english, true, L"Bad site data"},
      {&english_only, 2223, kKoreanLanguage, false, L""},  // the plain tag is absent
      {&english_only, 103, 1031, true, L"no net"},          // every other language reads "eng"
      {&english_only, 22, english, false, L""},
  };
  for (const auto& c : cases) {
    std::wstring text = L"untouched";
    EXPECT_EQ(c.found, FindUiTextOverride(*c.messages, c.id, c.language, &text)) << c.id;
    if (c.found) {
      EXPECT_EQ(c.text, text);
    }
  }

  const wchar_t* const fallbacks[] = {
      L"",
      L"<2223eng>no closing tag",
      L"<2223eng></2223eng>",                          // empty text
      L"</2223eng>before<2223eng>after",                // closing tag before the opening one
      L"<2223>korean</2223>",
  };
  for (const wchar_t* messages : fallbacks) {
    std::wstring text;
    EXPECT_FALSE(FindUiTextOverride(messages, 2223, english, &text)) << messages;
  }
  // The first opening tag counts, and its text ends at the next closing tag.
  std::wstring text;
  EXPECT_TRUE(FindUiTextOverride(L"<7eng>a</7eng><7eng>b</7eng>", 7, english, &text));
  EXPECT_EQ(L"a", text);
}

}  // namespace
}  // namespace corvale
