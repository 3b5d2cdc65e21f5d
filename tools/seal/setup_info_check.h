// The site operator's check of a setup info before it is published: the
// modules exactly as the client's parser and status evaluation read them,
// and a finding for everything a client would silently read differently
// from what the operator most likely meant.
#ifndef CORVALE_TOOLS_SEAL_SETUP_INFO_CHECK_H
#define CORVALE_TOOLS_SEAL_SETUP_INFO_CHECK_H

#include <string>
#include <vector>

namespace corvale {

enum CheckLevel { kCheckWarning, kCheckError };

// Short names of the findings, for scripts and tests.
extern const char kFindNotXml[];            // error: no element at all
extern const char kFindNoModules[];         // the root has no Module child
extern const char kFindMust[];              // "must" not "Y", "N", "n" or empty
extern const char kFindNoHash[];            // EXE/CAB package without a hash
extern const char kFindBadHash[];           // hash not 64 lowercase hex digits
extern const char kFindUnknownType[];       // type word outside the five
extern const char kFindConditionType[];     // Condition type not "os"/"browser"
extern const char kFindAppliesNowhere[];    // no Conditions, or an empty list
extern const char kFindForeignPackage[];    // absolute package URL on another server
extern const char kFindDuplicateId[];       // id used by an earlier module
extern const char kFindPackageName[];       // package URL without a plain file name
extern const char kFindNoPackage[];         // neither "cab" nor "cab2"
extern const char kFindPackageMissing[];    // with a package folder: file not there
extern const char kFindPackageMismatch[];   // with a package folder: digest differs
extern const char kFindSignature[];         // operator signature refused, malformed or not verified
extern const char kFindSignatureExpiring[]; // operator signature verified, expiring soon

struct CheckFinding {
  CheckLevel level = kCheckWarning;
  int module = 0;         // 1-based position in the document, 0 for the whole document
  std::string kind;       // one of the kFind* names
  std::string text;       // what the client will do, in a sentence
};

struct CheckOptions {
  // The module server's URL as the pages set "SKELLANURL"; empty: absolute
  // package URLs are listed but not compared.
  std::string server_url;
  // A folder holding the packages; empty: package files are not hashed.
  std::string packages_dir;
};

struct CheckReport {
  std::string listing;  // every module as the client sees it
  std::vector<CheckFinding> findings;
  int modules = 0;
  bool HasErrors() const;
  bool HasWarnings() const;
};

// Checks the setup-info XML (after the envelope has been opened).
CheckReport CheckSetupInfo(const std::string& xml, const CheckOptions& options);

// An operator signature verifier (RSA PKCS#1 v1.5 SHA-256 over a DER
// SubjectPublicKeyInfo), as the product's CheckOperatorSignature takes it.
typedef bool (*SignatureVerifier)(const std::string& key_der, const std::string& message,
                                  const std::string& signature);

// Signed envelopes expiring within this many seconds draw a warning.
const long long kSignatureExpiryWarning = 30LL * 24 * 3600;

// The envelope's operator signature as a pinned client judges it: with
// `key_der` (the key a client would pin) and the module server's URL, the
// client's own CheckOperatorSignature decides, at `now`; a refusal is an
// error, a time within kSignatureExpiryWarning a warning. Without a key a
// block that is present is only read: a malformed one is an error (every
// pinned client refuses it), a readable one a warning that it was not
// verified. `listing` receives a line that says what the block holds.
void CheckEnvelopeSignature(const std::string& envelope, const std::string& site_guid, const std::string& script,
                            const std::string& server_url, const std::string& key_der, SignatureVerifier verify,
                            long long now, CheckReport* report);

// "warning: module 2 (sample-tool): ..." / "error: ..." lines and a closing
// count line.
std::string FormatFindings(const CheckReport& report);

// The file a package URL names inside the package folder: the URL's path
// below the folder when it is relative and every segment is a plain file
// name, else the file name alone; empty when the URL names no plain file.
std::vector<std::string> PackageCandidates(const std::string& url, const std::string& folder);

}  // namespace corvale

#endif
