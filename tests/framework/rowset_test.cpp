// The rowset object as a consumer uses it, over in-memory rowsets built row by
// row: fetching, locating, scrolling, changing with listeners, delayed
// updates and the interfaces chosen by the features.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "OleDbRowsetData.h"
#include "objbase.h"
#include "zibdebug.h"

namespace {

class TComEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  void TearDown() override {
    ReleaseOleDbDataConvert();
    CoUninitialize();
  }
};
const auto* const ComEnvironment = ::testing::AddGlobalTestEnvironment(new TComEnvironment);

// In-memory rows whose pending changes are accepted and undone in place.
class TTestData : public TSimpleRowsetData {
 public:
  std::vector<std::string> Calls;
  void UndoRow(uint32_t, DBROWSTATUS& status) override {
    Calls.push_back("undo");
    status = DBROWSTATUS_S_OK;
  }
  void UpdateRow(uint32_t, DBROWSTATUS& status) override {
    Calls.push_back("update");
    status = DBROWSTATUS_S_OK;
  }
};

// Answers every notification from a script: S_OK unless a (reason, phase) says otherwise.
struct TTestSink : IRowsetNotify {
  std::map<std::pair<DBREASON, DBEVENTPHASE>, HRESULT> Answers;
  std::vector<std::string> Log;
  LONG Refs = 0;
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (riid != IID_IUnknown && riid != IID_IRowsetNotify) return *ppv = nullptr, E_NOINTERFACE;
    *ppv = static_cast<IRowsetNotify*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++Refs); }
  STDMETHODIMP_(ULONG) Release() override { return ULONG(--Refs); }
  HRESULT Answer(DBREASON reason, DBEVENTPHASE phase) {
    Log.push_back("r" + std::to_string(reason) + " p" + std::to_string(phase));
    auto it = Answers.find({reason, phase});
    return it == Answers.end() ? S_OK : it->second;
  }
  STDMETHODIMP OnFieldChange(IRowset*, HROW, DBORDINAL, DBORDINAL[], DBREASON reason, DBEVENTPHASE phase,
                             BOOL) override {
    return Answer(reason, phase);
  }
  STDMETHODIMP OnRowChange(IRowset*, DBCOUNTITEM, const HROW[], DBREASON reason, DBEVENTPHASE phase, BOOL) override {
    return Answer(reason, phase);
  }
  STDMETHODIMP OnRowsetChange(IRowset*, DBREASON reason, DBEVENTPHASE phase, BOOL) override {
    return Answer(reason, phase);
  }
};

struct TRow {
  LONG Id;
  DBLENGTH NameLength;
  DBSTATUS NameStatus;
  char Name[24];
};

class RowsetTest : public ::testing::Test {
 protected:
  // Columns Bookmark, ID, NAME; rows with ID 1..rows and NAME "n<ID>".
  void Open(int rows, BYTE features, bool canHoldRows = true) {
    FRowset = new TOleDbRowset();
    FRowset->Initialize();
    FRowset->AddRef();
    FRowset->SetFeatures(features);
    SetFlag(DBPROP_CANHOLDROWS, canHoldRows);
    SetFlag(DBPROP_CANFETCHBACKWARDS, true);
    SetFlag(DBPROP_CANSCROLLBACKWARDS, true);
    Data = new TTestData();
    Data->Columns().AddBookmark("Bookmark", DBTYPE_I4);
    Data->Columns().Add("ID", DBTYPE_I4, 4, 0);
    Data->Columns().Add("NAME", DBTYPE_STR, 24, DBCOLUMNFLAGS_ISNULLABLE);
    Data->Prepare();
    for (LONG i = 1; i <= rows; ++i) {
      Data->AppendRow();
      Data->SetValueByKey(TOleVariant::FromUtf8("ID"), TOleVariant::FromI4(i));
      Data->SetValueByKey(TOleVariant::FromUtf8("NAME"), TOleVariant::FromUtf8("n" + std::to_string(i)));
    }
    Data->Reset();
    FRowset->AttachData(Data);
    Rowset = static_cast<IRowset*>(static_cast<IRowsetScroll*>(FRowset));
    Rowset->QueryInterface(IID_IAccessor, reinterpret_cast<void**>(&Accessor));
    DBBINDING b[3] = {};
    b[0].iOrdinal = 1, b[0].wType = DBTYPE_I4, b[0].obValue = offsetof(TRow, Id), b[0].dwPart = DBPART_VALUE;
    b[1].iOrdinal = 2, b[1].wType = DBTYPE_STR, b[1].cbMaxLen = 24, b[1].obValue = offsetof(TRow, Name);
    b[1].obLength = offsetof(TRow, NameLength), b[1].obStatus = offsetof(TRow, NameStatus);
    b[1].dwPart = DBPART_VALUE | DBPART_LENGTH | DBPART_STATUS;
    b[2] = b[0];
    b[2].iOrdinal = 0;
    b[2].wType = DBTYPE_BYTES;
    b[2].cbMaxLen = 4;
    b[2].obValue = 0;
    ASSERT_EQ(Accessor->CreateAccessor(DBACCESSOR_ROWDATA, 2, b, sizeof(TRow), &RowAccessor, nullptr), S_OK);
    BookmarkBinding = b[2];
  }
  void TearDown() override {
    if (Accessor) Accessor->Release();
    if (FRowset) FRowset->Release();
  }
  void SetFlag(DBPROPID id, bool value) {
    FRowset->PropertyStorage().SetValue(psRowset, TOleVariant::FromI4(LONG(id)), TOleVariant::FromBool(value));
  }
  template <class I>
  I* As(REFIID iid) {
    I* answer = nullptr;
    Rowset->QueryInterface(iid, reinterpret_cast<void**>(&answer));
    if (answer) answer->Release();  // the fixture holds the rowset
    return answer;
  }
  TRow Read(HROW row) {
    TRow r{};
    EXPECT_EQ(Rowset->GetData(row, RowAccessor, &r), S_OK);
    return r;
  }
  std::vector<LONG> Ids(DBCOUNTITEM count, HROW* rows, bool release = true) {
    std::vector<LONG> ids;
    for (DBCOUNTITEM i = 0; i < count; ++i) ids.push_back(Read(rows[i]).Id);
    if (release && count) Rowset->ReleaseRows(count, rows, nullptr, nullptr, nullptr);
    return ids;
  }
  // Fetches and releases; the ids fetched.
  std::vector<LONG> Next(DBROWOFFSET offset, DBROWCOUNT count, HRESULT expected) {
    HROW rows[16];
    HROW* p = rows;
    DBCOUNTITEM obtained = 99;
    EXPECT_EQ(Rowset->GetNextRows(DB_NULL_HCHAPTER, offset, count, &obtained, &p), expected);
    return Ids(obtained, rows);
  }
  uint32_t BookmarkOfRow(LONG id) {
    // Rows were appended in ID order: the bookmark is read through GetRowsAt of the first row.
    HROW rows[1];
    HROW* p = rows;
    DBCOUNTITEM obtained;
    const BYTE first = DBBMK_FIRST;
    EXPECT_EQ(As<IRowsetLocate>(IID_IRowsetLocate)->GetRowsAt(0, 0, 1, &first, id - 1, 1, &obtained, &p), S_OK);
    uint32_t bookmark = 0;
    TOleDbAccessors accessors;
    HACCESSOR handle;
    Accessor->CreateAccessor(DBACCESSOR_ROWDATA, 1, &BookmarkBinding, 0, &handle, nullptr);
    Rowset->GetData(rows[0], handle, &bookmark);
    Accessor->ReleaseAccessor(handle, nullptr);
    Rowset->ReleaseRows(1, rows, nullptr, nullptr, nullptr);
    return bookmark;
  }

  TOleDbRowset* FRowset = nullptr;
  TTestData* Data = nullptr;
  IRowset* Rowset = nullptr;
  IAccessor* Accessor = nullptr;
  HACCESSOR RowAccessor = 0;
  DBBINDING BookmarkBinding{};
};

constexpr BYTE AllFeatures = 0xFF;

TEST_F(RowsetTest, FetchSequences) {
  Open(5, TOleDbRowset::rfBookmarks);
  struct Step {
    const char* Name;
    bool Restart;
    DBROWOFFSET Offset;
    DBROWCOUNT Count;
    std::vector<LONG> Ids;
    HRESULT Result;
  };
  const Step steps[] = {
      {"first three", false, 0, 3, {1, 2, 3}, S_OK},
      {"the next three reach the end", false, 0, 3, {4, 5}, DB_S_ENDOFROWSET},
      {"restart, three", true, 0, 3, {1, 2, 3}, S_OK},
      {"back two fetch the last again first", false, 0, -2, {3, 2}, S_OK},
      {"on backwards", false, 0, -2, {1}, DB_S_ENDOFROWSET},
      {"restart, the last from the end", true, -1, -1, {5}, S_OK},
      {"restart, skip one", true, 1, 2, {2, 3}, S_OK},
      {"an offset past the end", false, 10, 1, {}, DB_S_ENDOFROWSET},
      {"nothing asked", false, 0, 0, {}, S_OK},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.Name);
    if (s.Restart) {
      EXPECT_EQ(Rowset->RestartPosition(DB_NULL_HCHAPTER), S_OK);
    }
    EXPECT_EQ(Next(s.Offset, s.Count, s.Result), s.Ids);
  }
  EXPECT_EQ(FRowset->RowHandleStorage().RowHandles().Count(), 0u);
  // The array is allocated when none is given.
  Rowset->RestartPosition(DB_NULL_HCHAPTER);
  HROW* rows = nullptr;
  DBCOUNTITEM obtained = 0;
  EXPECT_EQ(Rowset->GetNextRows(DB_NULL_HCHAPTER, 0, 2, &obtained, &rows), S_OK);
  ASSERT_EQ(obtained, 2u);
  EXPECT_EQ(Ids(obtained, rows), (std::vector<LONG>{1, 2}));
  CoTaskMemFree(rows);
  EXPECT_EQ(Rowset->GetNextRows(DB_NULL_HCHAPTER, 0, 2, nullptr, &rows), E_INVALIDARG);
}

TEST_F(RowsetTest, FetchingObeysTheRowsetProperties) {
  Open(5, TOleDbRowset::rfBookmarks, false);
  HROW rows[4];
  HROW* p = rows;
  DBCOUNTITEM obtained;
  ASSERT_EQ(Rowset->GetNextRows(DB_NULL_HCHAPTER, 0, 1, &obtained, &p), S_OK);
  EXPECT_EQ(Rowset->GetNextRows(DB_NULL_HCHAPTER, 0, 1, &obtained, &p), DB_E_ROWSNOTRELEASED);
  Rowset->ReleaseRows(1, rows, nullptr, nullptr, nullptr);
  SetFlag(DBPROP_CANFETCHBACKWARDS, false);
  SetFlag(DBPROP_CANSCROLLBACKWARDS, false);
  EXPECT_EQ(Rowset->GetNextRows(DB_NULL_HCHAPTER, 0, -1, &obtained, &p), DB_E_CANTFETCHBACKWARDS);
  EXPECT_EQ(Rowset->GetNextRows(DB_NULL_HCHAPTER, -1, 1, &obtained, &p), DB_E_CANTSCROLLBACKWARDS);
  EXPECT_EQ(Next(0, 1, S_OK), (std::vector<LONG>{2}));
}

TEST_F(RowsetTest, LocatingByBookmark) {
  Open(5, TOleDbRowset::rfBookmarks | TOleDbRowset::rfScroll);
  IRowsetScroll* scroll = As<IRowsetScroll>(IID_IRowsetScroll);
  ASSERT_NE(scroll, nullptr);
  const uint32_t third = BookmarkOfRow(3);
  const BYTE first = DBBMK_FIRST, last = DBBMK_LAST, invalid = DBBMK_INVALID;
  const uint32_t bogus = 0xDEADBEEF;
  struct Case {
    const char* Name;
    DBBKMARK Length;
    const void* Bookmark;
    DBROWOFFSET Offset;
    DBROWCOUNT Count;
    std::vector<LONG> Ids;
    HRESULT Result;
  };
  const Case cases[] = {
      {"first, forward", 1, &first, 0, 2, {1, 2}, S_OK},
      {"first, backward", 1, &first, 0, -2, {1}, DB_S_ENDOFROWSET},
      {"first, skip two", 1, &first, 2, 1, {3}, S_OK},
      {"first, one before", 1, &first, -1, 1, {}, DB_S_ENDOFROWSET},
      {"last, forward", 1, &last, 0, 2, {5}, DB_S_ENDOFROWSET},
      {"last, backward", 1, &last, 0, -2, {5, 4}, S_OK},
      {"last, one after", 1, &last, 1, 1, {}, DB_S_ENDOFROWSET},
      {"third row", 4, &third, 0, 2, {3, 4}, S_OK},
      {"after the third", 4, &third, 1, -1, {4}, S_OK},
      {"invalid", 1, &invalid, 0, 1, {}, DB_E_BADBOOKMARK},
      {"no row's identity", 4, &bogus, 0, 1, {}, DB_E_BADBOOKMARK},
      {"wrong length", 3, &third, 0, 1, {}, DB_E_BADBOOKMARK},
      {"empty", 0, &third, 0, 1, {}, E_INVALIDARG},
  };
  Next(0, 1, S_OK);  // the cursor is on row 1 and stays there
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    HROW rows[4];
    HROW* p = rows;
    DBCOUNTITEM obtained = 0;
    EXPECT_EQ(scroll->GetRowsAt(0, 0, c.Length, static_cast<const BYTE*>(c.Bookmark), c.Offset, c.Count, &obtained,
                                &p),
              c.Result);
    EXPECT_EQ(Ids(obtained, rows), c.Ids);
  }
  EXPECT_EQ(Next(0, 1, S_OK), (std::vector<LONG>{2}));

  DBCOUNTITEM position = 0, count = 0;
  EXPECT_EQ(scroll->GetApproximatePosition(0, 4, reinterpret_cast<const BYTE*>(&third), &position, &count), S_OK);
  EXPECT_EQ(position, 3u);
  EXPECT_EQ(count, 5u);
  EXPECT_EQ(scroll->GetApproximatePosition(0, 1, &last, &position, nullptr), S_OK);
  EXPECT_EQ(position, 5u);
  EXPECT_EQ(scroll->GetApproximatePosition(0, 1, &invalid, &position, nullptr), DB_E_BADBOOKMARK);
  EXPECT_EQ(scroll->GetApproximatePosition(0, 4, nullptr, &position, nullptr), E_INVALIDARG);

  const uint32_t fourth = BookmarkOfRow(4);
  struct CompareCase {
    const char* Name;
    DBBKMARK Length1;
    const void* Bookmark1;
    DBBKMARK Length2;
    const void* Bookmark2;
    HRESULT Result;
    DBCOMPARE Comparison;
  };
  const CompareCase compares[] = {
      {"first and first", 1, &first, 1, &first, S_OK, DBCOMPARE_EQ},
      {"first and a row", 1, &first, 4, &third, S_OK, DBCOMPARE_NE},
      {"first and last", 1, &first, 1, &last, S_OK, DBCOMPARE_NE},
      {"a row and itself", 4, &third, 4, &third, S_OK, DBCOMPARE_EQ},
      {"two rows", 4, &third, 4, &fourth, S_OK, DBCOMPARE_NE},
      {"invalid", 1, &invalid, 1, &first, DB_E_BADBOOKMARK, 0},
      {"no row", 4, &bogus, 4, &third, DB_E_BADBOOKMARK, 0},
      {"empty", 0, &first, 1, &first, E_INVALIDARG, 0},
  };
  for (const CompareCase& c : compares) {
    SCOPED_TRACE(c.Name);
    DBCOMPARE comparison = 0;
    EXPECT_EQ(scroll->Compare(0, c.Length1, static_cast<const BYTE*>(c.Bookmark1), c.Length2,
                              static_cast<const BYTE*>(c.Bookmark2), &comparison),
              c.Result);
    if (c.Result == S_OK) {
      EXPECT_EQ(comparison, c.Comparison);
    }
  }

  // By bookmark and hash: the bogus one fails alone.
  const BYTE* bookmarks[3] = {reinterpret_cast<const BYTE*>(&fourth), reinterpret_cast<const BYTE*>(&bogus), &first};
  const DBBKMARK lengths[3] = {4, 4, 1};
  HROW rows[3];
  DBROWSTATUS statuses[3];
  EXPECT_EQ(scroll->GetRowsByBookmark(0, 3, lengths, bookmarks, rows, statuses), DB_S_ERRORSOCCURRED);
  EXPECT_EQ(statuses[0], DBROWSTATUS_S_OK);
  EXPECT_EQ(statuses[1], DBROWSTATUS_E_INVALID);
  EXPECT_EQ(statuses[2], DBROWSTATUS_E_INVALID);
  EXPECT_EQ(rows[1], DB_NULL_HROW);
  EXPECT_EQ(Ids(1, rows), (std::vector<LONG>{4}));
  DBHASHVALUE hashes[3];
  EXPECT_EQ(scroll->Hash(0, 3, lengths, bookmarks, hashes, statuses), DB_S_ERRORSOCCURRED);
  EXPECT_NE(hashes[0], 0u);
  EXPECT_EQ(hashes[1], 0u);
}

TEST_F(RowsetTest, RowsAtRatio) {
  Open(10, TOleDbRowset::rfBookmarks | TOleDbRowset::rfScroll);
  IRowsetScroll* scroll = As<IRowsetScroll>(IID_IRowsetScroll);
  struct Case {
    DBCOUNTITEM Numerator, Denominator;
    DBROWCOUNT Count;
    std::vector<LONG> Ids;
    HRESULT Result;
  };
  const Case cases[] = {
      {1, 2, 1, {6}, S_OK},      {0, 3, 2, {1, 2}, S_OK},         {0, 3, -1, {}, DB_S_ENDOFROWSET},
      {3, 3, 1, {}, DB_S_ENDOFROWSET}, {3, 3, -2, {10, 9}, S_OK}, {9, 10, 3, {10}, DB_S_ENDOFROWSET},
      {1, 0, 1, {}, DB_E_BADRATIO}, {4, 3, 1, {}, DB_E_BADRATIO}, {1, 2, 0, {}, S_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Numerator << "/" << c.Denominator << " count " << c.Count);
    HROW rows[4];
    HROW* p = rows;
    DBCOUNTITEM obtained = 0;
    EXPECT_EQ(scroll->GetRowsAtRatio(0, 0, c.Numerator, c.Denominator, c.Count, &obtained, &p), c.Result);
    EXPECT_EQ(Ids(obtained, rows), c.Ids);
  }
}

TEST_F(RowsetTest, ChangesAndTheirListeners) {
  Open(3, TOleDbRowset::rfBookmarks | TOleDbRowset::rfChange | TOleDbRowset::rfDelete | TOleDbRowset::rfInsert |
              TOleDbRowset::rfNotifications);
  IRowsetChange* change = As<IRowsetChange>(IID_IRowsetChange);
  IConnectionPointContainer* container = As<IConnectionPointContainer>(IID_IConnectionPointContainer);
  ASSERT_NE(change, nullptr);
  ASSERT_NE(container, nullptr);
  IConnectionPoint* point = nullptr;
  ASSERT_EQ(container->FindConnectionPoint(IID_IRowsetNotify, &point), S_OK);
  TTestSink sink;
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);

  HROW rows[3];
  HROW* p = rows;
  DBCOUNTITEM obtained;
  ASSERT_EQ(Rowset->GetNextRows(DB_NULL_HCHAPTER, 0, 3, &obtained, &p), S_OK);
  TRow row{};
  std::strcpy(row.Name, "changed");
  row.NameStatus = DBSTATUS_S_OK;
  row.Id = 11;
  EXPECT_EQ(change->SetData(rows[0], RowAccessor, &row), S_OK);
  EXPECT_EQ(Read(rows[0]).Id, 11);
  EXPECT_STREQ(Read(rows[0]).Name, "changed");
  EXPECT_EQ(sink.Log, (std::vector<std::string>{"r2 p0", "r2 p1", "r2 p4"}));

  // A veto keeps the value and cancels the change.
  sink.Log.clear();
  sink.Answers[{DBREASON_COLUMN_SET, DBEVENTPHASE_ABOUTTODO}] = S_FALSE;
  row.Id = 12;
  EXPECT_EQ(change->SetData(rows[0], RowAccessor, &row), DB_E_CANCELED);
  EXPECT_EQ(Read(rows[0]).Id, 11);
  EXPECT_EQ(sink.Log, (std::vector<std::string>{"r2 p0", "r2 p1"})) << "the vetoing listener is not told it failed";

  sink.Answers[{DBREASON_ROW_INSERT, DBEVENTPHASE_OKTODO}] = S_FALSE;
  HROW inserted = DB_NULL_HROW;
  EXPECT_EQ(change->InsertRow(0, RowAccessor, &row, &inserted), DB_E_CANCELED);
  EXPECT_EQ(inserted, DB_NULL_HROW);
  EXPECT_EQ(Data->RowCount(), 3u);
  sink.Answers.clear();
  row.Id = 4;
  EXPECT_EQ(change->InsertRow(0, RowAccessor, &row, &inserted), S_OK);
  EXPECT_EQ(Data->RowCount(), 4u);
  EXPECT_EQ(Read(inserted).Id, 4);

  // Deleting: a veto fails that row only; an unknown handle is invalid.
  sink.Answers[{DBREASON_ROW_DELETE, DBEVENTPHASE_OKTODO}] = S_FALSE;
  DBROWSTATUS statuses[2];
  HROW doomed[2] = {rows[1], 0xBADu};
  EXPECT_EQ(change->DeleteRows(0, 2, doomed, statuses), DB_E_ERRORSOCCURRED);
  EXPECT_EQ(statuses[0], DBROWSTATUS_E_CANCELED);
  EXPECT_EQ(statuses[1], DBROWSTATUS_E_INVALID);
  sink.Answers.clear();
  doomed[1] = inserted;
  EXPECT_EQ(change->DeleteRows(0, 2, doomed, statuses), S_OK);
  EXPECT_EQ(Data->RowCount(), 2u);
  EXPECT_EQ(change->DeleteRows(0, 1, doomed, statuses), DB_E_ERRORSOCCURRED);
  EXPECT_EQ(statuses[0], DBROWSTATUS_E_DELETED);
  EXPECT_EQ(Rowset->GetData(rows[1], RowAccessor, &row), DB_E_DELETEDROW);
  EXPECT_EQ(change->SetData(rows[1], RowAccessor, &row), DB_E_DELETEDROW);
  EXPECT_EQ(point->Unadvise(cookie), S_OK);
  point->Release();
  Rowset->ReleaseRows(3, rows, nullptr, nullptr, nullptr);
  Rowset->ReleaseRows(1, &inserted, nullptr, nullptr, nullptr);
  Rowset->RestartPosition(0);
  EXPECT_EQ(Next(0, 5, DB_S_ENDOFROWSET), (std::vector<LONG>{11, 3}));
}

TEST_F(RowsetTest, DelayedUpdatesKeepTheirRowsPending) {
  Open(3, AllFeatures);
  IRowsetUpdate* update = As<IRowsetUpdate>(IID_IRowsetUpdate);
  ASSERT_NE(update, nullptr);
  HROW rows[3];
  HROW* p = rows;
  DBCOUNTITEM obtained;
  ASSERT_EQ(Rowset->GetNextRows(DB_NULL_HCHAPTER, 0, 2, &obtained, &p), S_OK);
  TRow row{};
  row.Id = 20;
  row.NameStatus = DBSTATUS_S_ISNULL;
  EXPECT_EQ(update->SetData(rows[0], RowAccessor, &row), S_OK);
  HROW inserted = 0, newer = 0;
  EXPECT_EQ(update->InsertRow(0, RowAccessor, &row, &inserted), S_OK);
  EXPECT_EQ(update->InsertRow(0, RowAccessor, &row, &newer), S_OK);
  DBROWSTATUS deleted;
  EXPECT_EQ(update->DeleteRows(0, 1, &newer, &deleted), S_OK);

  const HROW asked[5] = {rows[0], rows[1], inserted, newer, 0xBAD};
  DBPENDINGSTATUS states[5];
  EXPECT_EQ(update->GetRowStatus(0, 5, asked, states), DB_S_ERRORSOCCURRED);
  EXPECT_EQ(std::vector<DBPENDINGSTATUS>(states, states + 5),
            (std::vector<DBPENDINGSTATUS>{DBPENDINGSTATUS_CHANGED, DBPENDINGSTATUS_UNCHANGED, DBPENDINGSTATUS_NEW,
                                          DBPENDINGSTATUS_INVALIDROW, DBPENDINGSTATUS_INVALIDROW}));

  EXPECT_EQ(update->GetPendingRows(0, DBPENDINGSTATUS_UNCHANGED, nullptr, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(update->GetPendingRows(0, DBPENDINGSTATUS_DELETED, nullptr, nullptr, nullptr), S_FALSE);
  // A changed row released to 0 keeps its handle while the change is pending.
  Rowset->ReleaseRows(1, rows, nullptr, nullptr, nullptr);
  DBCOUNTITEM count = 0;
  HROW* pending = nullptr;
  DBPENDINGSTATUS* pendingStates = nullptr;
  EXPECT_EQ(update->GetPendingRows(0, DBPENDINGSTATUS_NEW | DBPENDINGSTATUS_CHANGED, &count, &pending, &pendingStates),
            S_OK);
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(Rowset->ReleaseRows(count, pending, nullptr, nullptr, nullptr), S_OK);
  CoTaskMemFree(pending);
  CoTaskMemFree(pendingStates);

  // Update all: both pending rows, then the changed row's handle is gone.
  DBCOUNTITEM done = 0;
  HROW* doneRows = nullptr;
  DBROWSTATUS* doneStatuses = nullptr;
  EXPECT_EQ(update->Update(0, 0, nullptr, &done, &doneRows, &doneStatuses), S_OK);
  EXPECT_EQ(done, 2u);
  EXPECT_EQ(Data->Calls, (std::vector<std::string>{"update", "update"}));
  EXPECT_EQ(Rowset->ReleaseRows(done, doneRows, nullptr, nullptr, nullptr), S_OK);
  CoTaskMemFree(doneRows);
  CoTaskMemFree(doneStatuses);
  EXPECT_EQ(Rowset->ReleaseRows(1, &rows[0], nullptr, nullptr, nullptr), DB_E_ERRORSOCCURRED);
  EXPECT_EQ(update->GetPendingRows(0, DBPENDINGSTATUS_NEW | DBPENDINGSTATUS_CHANGED, nullptr, nullptr, nullptr),
            S_FALSE);

  // Undo of a change, and of a row that is unknown.
  EXPECT_EQ(update->SetData(rows[1], RowAccessor, &row), S_OK);
  const HROW undo[2] = {rows[1], 0xBAD};
  DBROWSTATUS* undoStatuses = nullptr;
  EXPECT_EQ(update->Undo(0, 2, undo, nullptr, &doneRows, &undoStatuses), DB_S_ERRORSOCCURRED);
  ASSERT_NE(undoStatuses, nullptr);
  EXPECT_EQ(undoStatuses[0], DBROWSTATUS_S_OK);
  EXPECT_EQ(undoStatuses[1], DBROWSTATUS_E_INVALID);
  CoTaskMemFree(undoStatuses);
  EXPECT_EQ(Data->Calls.back(), "undo");
  EXPECT_EQ(update->Undo(0, 2, undo, &done, nullptr, nullptr), E_INVALIDARG) << "a count without its rows";
  const HROW left[3] = {rows[1], inserted, newer};
  Rowset->ReleaseRows(3, left, nullptr, nullptr, nullptr);
}

TEST_F(RowsetTest, InterfacesFollowTheFeatures) {
  Open(2, 0);
  zib::DebugCapture debug;
  for (const IID* iid : {&IID_IRowsetLocate, &IID_IRowsetScroll, &IID_IRowsetChange, &IID_IRowsetUpdate,
                         &IID_IRowsetRefresh, &IID_IConnectionPointContainer}) {
    IUnknown* answer = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(Rowset->QueryInterface(*iid, reinterpret_cast<void**>(&answer)), E_NOINTERFACE);
    EXPECT_EQ(answer, nullptr);
  }
  EXPECT_TRUE(debug.Lines().empty()) << "a refused optional interface is not traced";
  IUnknown* answer = nullptr;
  EXPECT_EQ(Rowset->QueryInterface(IID_IDBInitialize, reinterpret_cast<void**>(&answer)), E_NOINTERFACE);
  EXPECT_EQ(debug.Lines(), (std::vector<std::string>{"Rowset QI Fail: " + GUIDToString(IID_IDBInitialize)}));
  for (const IID* iid : {&IID_IRowset, &IID_IRowsetInfo, &IID_IRowsetIdentity, &IID_IColumnsInfo,
                         &IID_IColumnsRowset, &IID_IConvertType, &IID_IAccessor, &IID_ISupportErrorInfo}) {
    EXPECT_EQ(Rowset->QueryInterface(*iid, reinterpret_cast<void**>(&answer)), S_OK);
    answer->Release();
  }
  TOleVariant bookmarks;
  FRowset->PropertyStorage().GetValue(psRowset, TOleVariant::FromI4(DBPROP_BOOKMARKS), &bookmarks);
  EXPECT_EQ(VariantInteger(bookmarks), 0);
  try {
    FRowset->SetFeatures(TOleDbRowset::rfScroll);
    ADD_FAILURE() << "accepted";
  } catch (const EOleException& e) {
    EXPECT_EQ(e.Message, "Bookmark support is required for scrolling");
  }
  FRowset->SetFeatures(TOleDbRowset::rfBookmarks | TOleDbRowset::rfInsert);
  EXPECT_NE(As<IRowsetLocate>(IID_IRowsetLocate), nullptr);
  EXPECT_NE(As<IRowsetChange>(IID_IRowsetChange), nullptr);
  TOleVariant updatability;
  FRowset->PropertyStorage().GetValue(psRowset, TOleVariant::FromI4(DBPROP_UPDATABILITY), &updatability);
  EXPECT_EQ(VariantInteger(updatability), DBPROPVAL_UP_INSERT);

  IRowsetInfo* info = As<IRowsetInfo>(IID_IRowsetInfo);
  IUnknown* other = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(info->GetReferencedRowset(1, IID_IRowset, &other), DB_E_NOTAREFERENCECOLUMN);
  EXPECT_EQ(other, nullptr);
  other = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(info->GetSpecification(IID_IUnknown, &other), S_FALSE);
  EXPECT_EQ(other, nullptr);

  // Rows and their identity; handles of no row are refused.
  HROW rows[2];
  HROW* p = rows;
  DBCOUNTITEM obtained;
  ASSERT_EQ(Rowset->GetNextRows(DB_NULL_HCHAPTER, 0, 1, &obtained, &p), S_OK);
  ASSERT_EQ(Rowset->RestartPosition(0), S_OK);
  p = rows + 1;
  ASSERT_EQ(Rowset->GetNextRows(DB_NULL_HCHAPTER, 0, 1, &obtained, &p), S_OK);
  EXPECT_NE(rows[0], rows[1]);
  IRowsetIdentity* identity = As<IRowsetIdentity>(IID_IRowsetIdentity);
  EXPECT_EQ(identity->IsSameRow(rows[0], rows[1]), S_OK);
  EXPECT_EQ(identity->IsSameRow(rows[0], 0xBAD), DB_E_BADROWHANDLE);
  TRow r;
  EXPECT_EQ(Rowset->GetData(0xBAD, RowAccessor, &r), DB_E_BADROWHANDLE);
  EXPECT_EQ(Rowset->GetData(rows[0], 0xBAD, &r), DB_E_BADACCESSORHANDLE);
  EXPECT_EQ(Rowset->GetData(rows[0], RowAccessor, nullptr), E_INVALIDARG);
  Rowset->ReleaseRows(2, rows, nullptr, nullptr, nullptr);

  DBORDINAL columns = 0;
  DBCOLUMNINFO* infos = nullptr;
  OLECHAR* names = nullptr;
  EXPECT_EQ(As<IColumnsInfo>(IID_IColumnsInfo)->GetColumnInfo(&columns, &infos, &names), S_OK);
  EXPECT_EQ(columns, 3u);
  CoTaskMemFree(infos);
  CoTaskMemFree(names);
}

}  // namespace
