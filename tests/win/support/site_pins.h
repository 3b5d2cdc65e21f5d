// Operator-signed sites for the Windows tests: envelopes signed with the
// operator's tool (bin\corvale-seal.exe --sign-key, with the test keys
// copied to bin\operator_keys\), and keys pinned on the machine the way an
// administrator does it (the tool's --pin-reg file through reg import).
#ifndef CORVALE_TESTS_WIN_SUPPORT_SITE_PINS_H
#define CORVALE_TESTS_WIN_SUPPORT_SITE_PINS_H

#include <string>
#include <vector>

namespace corvale {
namespace test_support {

// The test keys: 3072 and 2048 bits.
extern const char kSiteKey[];  // "site_3072.pem"
extern const char kNextKey[];  // "next_2048.pem"

// Seals `xml` for `guid` and signs it with the test key `key` for the
// module server `server`; `options` holds further tool options as written
// on its command line ("--origins \"...\" --expires ..."). The envelope
// text, empty when the tool failed.
std::string SignSetupInfo(const std::string& xml, const std::string& guid, const std::string& key,
                          const std::string& server, const std::string& options, const std::string& name);

// The operator signature block of an envelope, from its begin marker to the
// end of the text.
std::string OperatorBlockOf(const std::string& envelope);

// Pins the test keys for `guid` (and with `require` sets RequireSiteKeys);
// true when the product's key then holds them.
bool PinSiteKeys(const std::string& guid, const std::vector<std::string>& keys, bool require);
// Removes the pin of `guid` and the RequireSiteKeys value.
void UnpinSite(const std::string& guid);

}  // namespace test_support
}  // namespace corvale

#endif
