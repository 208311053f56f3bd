// The pending-change list of delayed updates.
#include "OleDbPendingRows.h"

#include <iterator>

#include "OleDbAssert.h"
#include "OleDbMessages.h"

uint32_t TOleDbPendingRows::RowAt(size_t index) const {
  OleDbAssert(index < FStates.size(), OleDbMessageText(omPendingRowIndexOutOfBounds).data());
  return std::next(FStates.begin(), ptrdiff_t(index))->first;
}

TOleDbPendingState TOleDbPendingRows::StateAt(size_t index) const {
  OleDbAssert(index < FStates.size(), OleDbMessageText(omPendingRowIndexOutOfBounds).data());
  return std::next(FStates.begin(), ptrdiff_t(index))->second;
}

TOleDbPendingState TOleDbPendingRows::State(uint32_t rowData) const {
  auto it = FStates.find(rowData);
  return it == FStates.end() ? psUnchanged : it->second;
}

void TOleDbPendingRows::SetState(uint32_t rowData, TOleDbPendingState state) {
  if (state == psUnchanged)
    FStates.erase(rowData);
  else
    FStates[rowData] = state;
}

bool TOleDbPendingRows::HasAny(TOleDbPendingStates states) const {
  for (const auto& [row, state] : FStates)
    if (PendingStateBit(state) & states) return true;
  return false;
}
