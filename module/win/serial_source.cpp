/*
 * Produces a machine serial by trying sources in a fixed order: a per-site value under
 * HKEY_LOCAL_MACHINE, then the site's serial server, then a serial derived from the first NetBIOS
 * adapter that reports its address, and finally a serial built from four random draws. Each
 * candidate from the first three sources goes through AcceptedOrEmpty, which trims it and discards
 * it unless IsValidSerial accepts it. GetLocalSerial reads LOCAL_SERIAL from the shared property
 * store first, so once a serial has been stored there the adapters are not asked again.
 */
#include "module/win/serial_source.h"

#include <windows.h>
#include <nb30.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/http_url.h"
#include "core/serial.h"
#include "core/win/http_download.h"
#include "core/win/registry.h"
#include "module/property_store.h"

namespace corvale {

namespace {

const char kSerialKeyPrefix[] = "Software\\Tovarel\\Corvale\\corvale\\";

// The adapter status answer: the status block followed by the name table.
struct AdapterStatusAnswer {
  ADAPTER_STATUS status;
  // Holds up to 30 name entries after the status block; NCBASTAT writes at most ncb_length bytes
  // into it.
  NAME_BUFFER names[30];
};

bool AdapterAddress(UCHAR lana, unsigned char address[6]) {
  NCB ncb;
  std::memset(&ncb, 0, sizeof(ncb));
  // An NCBRESET on the adapter comes before the status query; its result is not checked.
  ncb.ncb_command = NCBRESET;
  ncb.ncb_lana_num = lana;
  Netbios(&ncb);

  AdapterStatusAnswer answer;
  std::memset(&answer, 0, sizeof(answer));
  std::memset(&ncb, 0, sizeof(ncb));
  ncb.ncb_command = NCBASTAT;
  ncb.ncb_lana_num = lana;
  // A call name of '*' padded with blanks asks for the status of the local adapter itself.
  std::memset(ncb.ncb_callname, ' ', NCBNAMSZ);
  ncb.ncb_callname[0] = '*';
  ncb.ncb_buffer = reinterpret_cast<PUCHAR>(&answer);
  ncb.ncb_length = sizeof(answer);
  if (Netbios(&ncb) != NRC_GOODRET) return false;
  // Only the first six bytes, the adapter address, are kept from the answer.
  std::memcpy(address, answer.status.adapter_address, 6);
  return true;
}

std::string AcceptedOrEmpty(const std::string& candidate) {
  std::string trimmed = TrimSerialCandidate(candidate);
  return IsValidSerial(trimmed) ? trimmed : std::string();
}

}  // namespace

std::string GetLocalSerial() {
  const std::string& stored = PropertyStore::Instance().Get("LOCAL_SERIAL");
  if (!stored.empty()) return stored;

  LANA_ENUM adapters;
  std::memset(&adapters, 0, sizeof(adapters));
  NCB ncb;
  std::memset(&ncb, 0, sizeof(ncb));
  ncb.ncb_command = NCBENUM;
  ncb.ncb_buffer = reinterpret_cast<PUCHAR>(&adapters);
  ncb.ncb_length = sizeof(adapters);
  if (Netbios(&ncb) != NRC_GOODRET) return std::string();

  // Both bounds are checked so that a count above MAX_LANA cannot index past the lana array; the
  // first adapter that answers wins.
  for (UCHAR i = 0; i < adapters.length && i < MAX_LANA; ++i) {
    unsigned char address[6];
    if (AdapterAddress(adapters.lana[i], address)) return DeriveAdapterSerial(address);
  }
  return std::string();
}

std::string ObtainSerial(const std::string& server_url, const std::string& site_id,
                         const std::string& serial_path) {
  // First source: the per-site key, named by the prefix followed by site_id.
  std::string serial = AcceptedOrEmpty(RegReadString(HKEY_LOCAL_MACHINE, kSerialKeyPrefix + site_id, "", 0));
  if (!serial.empty()) return serial;

  if (!server_url.empty()) {
    std::string body;
    // Only a download result of 0 is considered; a body that fails validation falls through to the
    // adapter source.
    if (DownloadToString(JoinServerUrl(server_url, serial_path, true), SmallTextTransfer(), NULL, 0, 0, &body) == 0) {
      serial = AcceptedOrEmpty(body);
      if (!serial.empty()) return serial;
    }
  }

  serial = AcceptedOrEmpty(GetLocalSerial());
  if (!serial.empty()) return serial;

  // Seeded from the clock. Each draw is reduced to 0..32767, so the values stay in the same range
  // whatever RAND_MAX is.
  std::srand(static_cast<unsigned>(std::time(NULL)));
  int draws[4];
  for (int i = 0; i < 4; ++i) draws[i] = std::rand() % 32768;
  return MakeFallbackSerial(draws);
}

}  // namespace corvale
