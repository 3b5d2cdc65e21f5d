// String-table IDs of the install manager's texts that start-up shows.
#ifndef CORVALE_ADMIN_UI_TEXT_IDS_H
#define CORVALE_ADMIN_UI_TEXT_IDS_H

namespace corvale {

enum UiTextId {
  kTextSocketInitFailed = 103,  // "failed inite Windows soket."
  kTextParameterError = 2223,   // "Parameter Error!"
};

}  // namespace corvale

#endif
