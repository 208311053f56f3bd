// COM identity of every object the system hands out, for every interface it
// offers: one IUnknown pointer, X -> Y -> X round trips to the same pointer,
// and the references taken by the queries all given back.
#include <functional>
#include <string>
#include <vector>

#include "OleDbRowsetData.h"
#include "OleDbRowsetEvents.h"
#include "msdadc.h"
#include "provider_fixture.h"

namespace {

// Counts its references like a rowset and answers the container of its events.
struct TCountingController : IUnknown {
  // Starts at 1 for the fixture's own hold; the last check of the test expects it back at exactly
  // 1, so every reference the events object takes on its controller must be given back.
  LONG Refs = 1;
  // Set in SetUp to the fixture's Events object. QueryInterface hands it out but calls AddRef on
  // this controller, so that reference is counted here.
  IConnectionPointContainer* Container = nullptr;
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown) *ppv = static_cast<IUnknown*>(this);
    else if (riid == IID_IConnectionPointContainer) *ppv = Container;
    else return *ppv = nullptr, E_NOINTERFACE;
    // Reached only for the two answered interfaces; E_NOINTERFACE returns above with *ppv cleared
    // and no reference taken.
    AddRef();
    return S_OK;
  }
  // Counting only: nothing is ever deleted, because the controller is a member of the fixture and
  // lives as long as the fixture does.
  STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++Refs); }
  STDMETHODIMP_(ULONG) Release() override { return ULONG(--Refs); }
};

// Runs on the provider fixture and adds an events object whose controller counts its references.
struct ComIdentityTest : ProviderTest {
  TCountingController Controller;
  // Members are built in declaration order, so Controller exists before Events receives its
  // address.
  TOleDbRowsetEvents Events{&Controller};

  void SetUp() override {
    ProviderTest::SetUp();
    // Closes the loop: a query on the controller for the container answers with the events object
    // that refers back to it.
    Controller.Container = &Events;
  }

  // The reference count the object reports, unchanged by asking.
  static ULONG RefCount(IUnknown* object) {
    // Returns the count Release reports after a matching AddRef, so the object ends as it started.
    // For example, a count of 2 goes to 3 and then back to 2, and 2 is returned.
    object->AddRef();
    return object->Release();
  }
};

TEST_F(ComIdentityTest, EveryObjectAnswersEachOfItsInterfacesWithOneIdentity) {
  struct Case {
    const char* Object;
    // Fills the pointer with the object's IUnknown. An ASSERT inside the lambda returns only from
    // the lambda, leaving the pointer null for the check after Make.
    std::function<void(Ptr<IUnknown>&)> Make;
    // Every entry must be answered, and every ordered pair of entries is round-tripped, including
    // an interface with itself.
    std::vector<const IID*> Interfaces;
  };
  const Case cases[] = {
      {"data source",
       [&](Ptr<IUnknown>& object) {
         // The local data source pointer is released when the lambda ends; the identity pointer
         // keeps its own reference.
         Ptr<IDBInitialize> datasource;
         CreateDatasource(datasource);
         datasource->QueryInterface(IID_IUnknown, object.OutVoid());
       },
       {&IID_IDBInitialize, &IID_IDBProperties, &IID_IDBCreateSession, &IID_IPersist, &IID_ISupportErrorInfo}},
      {"data source created as IUnknown",
       [&](Ptr<IUnknown>& object) {
         // Asks COM for IUnknown straight from the provider's class, so the same rules are checked
         // on an object that never passed through IDBInitialize.
         ASSERT_EQ(CoCreateInstance(ProviderClassID(), nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.OutVoid()),
                   S_OK);
       },
       {&IID_IDBInitialize, &IID_IDBProperties, &IID_IDBCreateSession, &IID_IPersist, &IID_ISupportErrorInfo}},
      {"session",
       [&](Ptr<IUnknown>& object) {
         Ptr<IDBInitialize> datasource;
         // The session is made from an initialized data source.
         CreateInitialized(datasource);
         Ptr<IOpenRowset> session;
         CreateSession(datasource.Get(), session);
         session->QueryInterface(IID_IUnknown, object.OutVoid());
       },
       {&IID_IOpenRowset, &IID_IGetDataSource, &IID_ISessionProperties, &IID_IDBCreateCommand,
        &IID_IDBSchemaRowset, &IID_ISupportErrorInfo}},
      {"rowset with every feature",
       [](Ptr<IUnknown>& object) {
         auto* rowset = new TOleDbRowset();
         // Built by hand: Initialize, then AddRef for the local hold, and SetFeatures(0xFF) sets
         // all eight feature bits so the optional interfaces listed below are offered.
         rowset->Initialize();
         rowset->AddRef();
         rowset->SetFeatures(0xFF);
         auto* data = new TSimpleRowsetData();
         data->AddRef();
         data->Columns().AddBookmark("Bookmark", DBTYPE_I4);
         data->Prepare();
         rowset->AttachData(data);
         // The local reference on the data is dropped once it is attached; from here the test
         // relies on the rowset for the data's lifetime.
         data->Release();
         rowset->QueryInterface(IID_IUnknown, object.OutVoid());
         // Drops the hold taken right after Initialize, leaving the identity pointer as the test's
         // only reference.
         rowset->Release();
       },
       {&IID_IRowset, &IID_IRowsetInfo, &IID_IRowsetIdentity, &IID_IColumnsInfo, &IID_IColumnsRowset,
        &IID_IConvertType, &IID_IAccessor, &IID_IRowsetLocate, &IID_IRowsetScroll, &IID_IRowsetChange,
        &IID_IRowsetUpdate, &IID_IRowsetRefresh, &IID_IConnectionPointContainer, &IID_ISupportErrorInfo}},
      {"conversion library",
       [](Ptr<IUnknown>& object) {
         ASSERT_EQ(CoCreateInstance(CLSID_OLEDB_CONVERSIONLIBRARY, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                    object.OutVoid()),
                   S_OK);
       },
       {&IID_IDataConvert, &IID_IDCInfo, &IID_ISupportErrorInfo}},
      {"built-in class factory",
       [](Ptr<IUnknown>& object) {
         // Here the class object itself is the object under test.
         ASSERT_EQ(CoGetClassObject(CLSID_OLEDB_CONVERSIONLIBRARY, CLSCTX_INPROC_SERVER, nullptr, IID_IUnknown,
                                    object.OutVoid()),
                   S_OK);
       },
       {&IID_IClassFactory, &IID_ISupportErrorInfo}},
      {"error object",
       [](Ptr<IUnknown>& object) {
         Ptr<ICreateErrorInfo> create;
         ASSERT_EQ(CreateErrorInfo(create.Out()), S_OK);
         create->QueryInterface(IID_IUnknown, object.OutVoid());
       },
       {&IID_IErrorInfo, &IID_ICreateErrorInfo, &IID_ISupportErrorInfo}},
      {"connection point container",
       [&](Ptr<IUnknown>& object) { Events.QueryInterface(IID_IUnknown, object.OutVoid()); },
       {&IID_IConnectionPointContainer}},
      {"connection point",
       [&](Ptr<IUnknown>& object) {
         Ptr<IConnectionPoint> point;
         ASSERT_EQ(Events.FindConnectionPoint(IID_IRowsetNotify, point.Out()), S_OK);
         point->QueryInterface(IID_IUnknown, object.OutVoid());
       },
       {&IID_IConnectionPoint, &IID_ISupportErrorInfo}},
      {"connection point enumerator",
       [&](Ptr<IUnknown>& object) {
         Ptr<IEnumConnectionPoints> points;
         ASSERT_EQ(Events.EnumConnectionPoints(points.Out()), S_OK);
         points->QueryInterface(IID_IUnknown, object.OutVoid());
       },
       {&IID_IEnumConnectionPoints, &IID_ISupportErrorInfo}},
      {"connection enumerator",
       [&](Ptr<IUnknown>& object) {
         Ptr<IConnectionPoint> point;
         ASSERT_EQ(Events.FindConnectionPoint(IID_IRowsetNotify, point.Out()), S_OK);
         Ptr<IEnumConnections> connections;
         ASSERT_EQ(point->EnumConnections(connections.Out()), S_OK);
         connections->QueryInterface(IID_IUnknown, object.OutVoid());
       },
       {&IID_IEnumConnections, &IID_ISupportErrorInfo}},
  };
  // The queries per case are n for X, n for IUnknown and 2n² for the pairs; the 14 rowset
  // interfaces make 420.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Object);
    Ptr<IUnknown> identity;
    c.Make(identity);
    // Stops the case when Make produced nothing, before any query through a null pointer.
    ASSERT_TRUE(identity);
    // Taken after Make, so the baseline excludes references that Make itself took.
    const ULONG before = RefCount(identity.Get());
    for (const IID* x : c.Interfaces) {
      SCOPED_TRACE(GUIDToString(*x));
      Ptr<IUnknown> asX;
      ASSERT_EQ(identity->QueryInterface(*x, asX.OutVoid()), S_OK);
      Ptr<IUnknown> unknown;
      ASSERT_EQ(asX->QueryInterface(IID_IUnknown, unknown.OutVoid()), S_OK);
      // X's IUnknown must be the very pointer that Make returned.
      EXPECT_EQ(unknown.Get(), identity.Get()) << "one IUnknown";
      for (const IID* y : c.Interfaces) {
        Ptr<IUnknown> asY, back;
        ASSERT_EQ(asX->QueryInterface(*y, asY.OutVoid()), S_OK) << GUIDToString(*y);
        ASSERT_EQ(asY->QueryInterface(*x, back.OutVoid()), S_OK) << GUIDToString(*y);
        // Going from X to Y and back to X must return the same X pointer each time.
        EXPECT_EQ(back.Get(), asX.Get()) << "through " << GUIDToString(*y);
      }
    }
    // Each Ptr inside the loops releases its reference at scope end; this check proves that every
    // query's AddRef was matched.
    EXPECT_EQ(RefCount(identity.Get()), before) << "every reference taken was given back";
  }
  EXPECT_EQ(Controller.Refs, 1) << "the controller's references balance too";
}

}  // namespace
