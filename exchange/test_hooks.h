#pragma once
// What tests reset in the exchange library's run-wide state: the programs never call these.

namespace exchange {
// Empty the run's list of exchange formats (exchange_formats): before a test, and after it.
void InitExchangeFormats();
void FreeExchangeFormats();
}  // namespace exchange
