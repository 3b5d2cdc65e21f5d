// The parameter string the library hands the install manager, checked
// against the manager's own parser so that both ends agree on every key.
#include "module/install_parameters.h"

#include <gtest/gtest.h>

#include "admin/parameter_map.h"
#include "module/property_store.h"

namespace corvale {
namespace {

// Each property gets a value of its own, so a pair written under the wrong
// key or out of order shows at once.
const struct {
  const char* property;
  const char* value;
} kFullSet[] = {
    {"SITEID", "site01"},
    {"SKELLANURL", "https://modules.example/skellan/"},
    {"SKELLANADMINURL", "http://log.example/"},
    {"BROWSERUSERAGENT", "Mozilla/5.0 (Windows NT 10.0)"},
    {"BROWSERPLATFORM", "Win32"},
    {"UITYPE", "2"},
    {"LEFTNAVIGATEURL", "nav"},
    {"TOPLARGEIMGURL", "large.png"},
    {"TOPSMALLIMGURL", "small.png"},
    {"TITLEIMGURL", "title.png"},
    {"SITEGUID", "{0A1B2C3D-0000-1111-2222-333344445555}"},
    {"LOGPATH", "log/put.jsp?x=1"},
    {"SERIALPATH", "serial"},
    {"SETUPINFOPATH", "info"},
    {"DOMAINHASH", "q+/="},
    {"LOCAL_SERIAL", "0123abcd-4567ef01"},
    {"LOCALVERSION", "1.0.0.402"},
    {"STATUSCHECK", "1"},
    {"COMPLETEALERT", "3"},
};

// Before each test the fixture fills a fresh PropertyStore with kFullSet. Build runs
// BuildInstallParameters, records a failure if it does not return 0, and returns the text.
class InstallParametersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& p : kFullSet) store.Set(p.property, p.value);
  }
  std::string Build() {
    std::string text;
    EXPECT_EQ(0, BuildInstallParameters(&store, &text));
    return text;
  }
  PropertyStore store;
};

TEST_F(InstallParametersTest, FullSetInFixedOrderPercentEncoded) {
  // kSelectMust becomes ias=M, and the module list "a b&c" becomes idmi. Keys come out in a fixed
  // order. Letters and digits stay as they are; every other byte, including '.', '-' and blanks,
  // is written as %XX in upper-case hex, never as '+'. dm=0 and md=1 appear although the store
  // holds neither.
  PrepareInstallProperties(&store, kSelectMust, "a b&c");
  EXPECT_EQ(
      "su=site01"
      "&cu=https%3A%2F%2Fmodules%2Eexample%2Fskellan%2F"
      "&au=http%3A%2F%2Flog%2Eexample%2F"
      "&bv=Mozilla%2F5%2E0%20%28Windows%20NT%2010%2E0%29"
      "&bb=Win32"
      "&ui=2"
      "&nu=nav"
      "&li=large%2Epng"
      "&si=small%2Epng"
      "&tiu=title%2Epng"
      "&gu=%7B0A1B2C3D%2D0000%2D1111%2D2222%2D333344445555%7D"
      "&clp=log%2Fput%2Ejsp%3Fx%3D1"
      "&csp=serial"
      "&cpp=info"
      "&dm=0"
      "&md=1"
      "&idmi=a%20b%26c"
      "&hoha=q%2B%2F%3D"
      "&sn=0123abcd%2D4567ef01"
      "&ocxv=1%2E0%2E0%2E402"
      "&stch=1"
      "&cat=3"
      "&ias=M",
      Build());
  // RequestNumberParameter builds a separate "&rrn=" pair, which is appended to the built text.
  EXPECT_EQ("&rrn=12345", RequestNumberParameter(12345));
}

TEST_F(InstallParametersTest, EmptyPropertiesKeepTheirKeys) {
  PropertyStore empty;
  // With an empty store every key still appears with an empty value, except these: ui falls back
  // to 1, dm and md keep 0 and 1, and kSelectAll gives ias=A. A NULL module list leaves idmi
  // empty.
  PrepareInstallProperties(&empty, kSelectAll, NULL);
  std::string text;
  ASSERT_EQ(0, BuildInstallParameters(&empty, &text));
  EXPECT_EQ("su=&cu=&au=&bv=&bb=&ui=1&nu=&li=&si=&tiu=&gu=&clp=&csp=&cpp=&dm=0&md=1&idmi=&hoha=&sn=&ocxv="
            "&stch=&cat=&ias=A",
            text);
}

TEST_F(InstallParametersTest, UiTypeAndListAreSettledInTheStore) {
  const struct {
    const char* ui_type;
    const char* stored;
  } cases[] = {{"0", "1"}, {"", "1"}, {"2", "2"}, {"00", "00"}, {"4", "4"}};
  for (const auto& c : cases) {
    store.Set("UITYPE", c.ui_type);
    store.Set("INDIVIDAPPS", "left over");
    PrepareInstallProperties(&store, kSelectOptional, NULL);
    // Matching "&ui=" through to the next "&" checks the exact value, not just a prefix.
    EXPECT_NE(std::string::npos, Build().find(std::string("&ui=") + c.stored + "&")) << c.ui_type;
    // The settled UI type is written back into the store, not only into the output. Each call with
    // a NULL list clears INDIVIDAPPS and stores the selection letter under INSTALLAPPSELECT.
    EXPECT_EQ(c.stored, store.Get("UITYPE")) << c.ui_type;
    EXPECT_EQ("", store.Get("INDIVIDAPPS"));
    EXPECT_EQ("O", store.Get("INSTALLAPPSELECT"));
  }
}

TEST_F(InstallParametersTest, ManagerReadsBackWhatTheLibraryWrote) {
  // Every byte value survives the trip, including "&", "=", "%" and "+".
  std::string awkward;
  // Every byte from 1 to 255 is used; NUL is left out.
  for (int c = 1; c < 256; ++c) awkward.push_back(static_cast<char>(c));
  store.Set("SKELLANURL", awkward);
  PrepareInstallProperties(&store, kSelectAll, "x=y,%41+z");
  ParameterMap map;
  // The manager's parser must accept the text as complete and give each value back unchanged. It
  // looks values up under its own longer key names in lower case, for example skellanurl for cu
  // and browserver for bv.
  ASSERT_EQ(kParametersComplete, ParseParameterString(Build() + RequestNumberParameter(77), &map));
  EXPECT_EQ(77, map.RequestNumber());
  EXPECT_EQ(awkward, map.Get("skellanurl"));
  EXPECT_EQ("x=y,%41+z", map.Get("individmoduleinfo"));
  EXPECT_EQ("site01", map.Get("siteurl"));
  EXPECT_EQ("Mozilla/5.0 (Windows NT 10.0)", map.Get("browserver"));
  EXPECT_EQ("q+/=", map.Get("hoha"));
  EXPECT_EQ("log/put.jsp?x=1", map.Get("skellanlogpath"));
  EXPECT_EQ("1", map.Get("mode"));
  EXPECT_EQ("0", map.Get("debugmode"));
  EXPECT_EQ("A", map.Get("installappsel"));
  EXPECT_EQ("1.0.0.402", map.Get("ocxversion"));
}

}  // namespace
}  // namespace corvale
