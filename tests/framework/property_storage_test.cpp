// Property storage pieces no consumer interface reaches yet: applying another
// object's properties, declarations outside the catalogue, and the back end's
// access to single values.
#include <gtest/gtest.h>

#include "OleDbProv.h"

namespace {

std::unique_ptr<TOleDbPropertyStorage> NewStorage() {
  return std::make_unique<TOleDbPropertyStorage>(std::make_unique<TOleDbPropertySets>());
}

TEST(PropertyStorageTest, ApplyingAnotherObjectsSetsRecordsThePropertiesInError) {
  // The creator carries two rowset properties and one the new object lacks.
  auto source = NewStorage();
  TOleDbPropertySet* rowset = source->GetOrAddSet(psRowset);
  source->DeclareProperty(rowset, DBPROP_IRowsetLocate)->Value = TOleVariant::FromBool(true);
  source->DeclareProperty(rowset, DBPROP_BOOKMARKS)->Value = TOleVariant::FromBool(true);
  source->DeclareProperty(rowset, DBPROP_MAXROWS)->Value = TOleVariant::FromI4(10);
  // The new object: bookmarks read-only and off, no maximum rows.
  auto target = NewStorage();
  TOleDbPropertySet* targetRowset = target->GetOrAddSet(psRowset);
  target->DeclareProperty(targetRowset, DBPROP_IRowsetLocate);
  target->DeclareProperty(targetRowset, DBPROP_BOOKMARKS)->Flags &= ~static_cast<DBPROPFLAGS>(DBPROPFLAGS_WRITE);

  EXPECT_EQ(target->ApplyProperties(source->Sets(), false), DB_S_ERRORSOCCURRED);
  TOleVariant locate = target->GetValueOrRaise(psRowset, DBPROP_IRowsetLocate);
  EXPECT_EQ(locate.vt, VT_BOOL);
  EXPECT_EQ(locate.boolVal, VARIANT_TRUE);

  DBPROPIDSET inError{nullptr, 0, DBPROPSET_PROPERTIESINERROR};
  ULONG count = 0;
  DBPROPSET* sets = nullptr;
  ASSERT_EQ(source->GetProperties(1, &inError, &count, &sets), S_OK);
  ASSERT_EQ(count, 1u);
  ASSERT_EQ(sets[0].cProperties, 2u);
  EXPECT_EQ(sets[0].rgProperties[0].dwPropertyID, static_cast<DBPROPID>(DBPROP_BOOKMARKS));
  EXPECT_EQ(sets[0].rgProperties[0].dwStatus, static_cast<DBPROPSTATUS>(DBPROPSTATUS_NOTSETTABLE));
  EXPECT_EQ(sets[0].rgProperties[1].dwPropertyID, static_cast<DBPROPID>(DBPROP_MAXROWS));
  EXPECT_EQ(sets[0].rgProperties[1].dwStatus, static_cast<DBPROPSTATUS>(DBPROPSTATUS_NOTSUPPORTED));
  FreePropertySets(count, sets);

  // A failed required property fails the whole application when asked to.
  rowset->Find(DBPROP_MAXROWS)->Options = DBPROPOPTIONS_REQUIRED;
  EXPECT_EQ(target->ApplyProperties(source->Sets(), true), DB_E_ERRORSOCCURRED);
}

TEST(PropertyStorageTest, DeclaringAPropertyOutsideTheCatalogueFails) {
  auto storage = NewStorage();
  try {
    storage->DeclareProperty(storage->GetOrAddSet(psRowset), DBPROP_INDEX_UNIQUE);
    FAIL() << "declared";
  } catch (const EOleException& e) {
    EXPECT_EQ(e.ErrorCode, E_FAIL);
    EXPECT_EQ(e.Message, "Property default information must be defined. PropID=39");
  }
  EXPECT_THROW(TOleDbPropertyStorage(nullptr), EOleException);
}

TEST(PropertyStorageTest, BackEndFindsValuesByIdentifierOrDescription) {
  auto storage = NewStorage();
  TOleDbPropertySet* init = storage->GetOrAddSet(psDBInit);
  // The trailing argument's text is what both lookups below return; the other arguments, including
  // 0x610, are passed on as they stand.
  storage->DeclareCustomProperty(init, 0x2FFF, u"CHARACTER SET", 0x610, DBPROPOPTIONS_OPTIONAL, VT_BSTR, TOleVariant(),
                                 TOleVariant::FromText(u"WIN1252"));
  // The description lookup ignores case: "character set" finds the property declared as "CHARACTER
  // SET".
  EXPECT_EQ(VariantText(storage->GetValueOrRaise(psDBInit, u"character set")), u"WIN1252");
  // The same value is reached through the numeric identifier 0x2FFF.
  EXPECT_EQ(VariantText(storage->GetValueOrRaise(psDBInit, DBPROPID{0x2FFF})), u"WIN1252");
  TOleVariant unused;
  // A key that is neither text nor an identifier makes GetValue return false rather than throw, so
  // the out value is never read.
  EXPECT_FALSE(storage->GetValue(psDBInit, TOleVariant::FromBool(true), &unused)) << "other key types find nothing";
  try {
    // An unknown description throws, and the message ends with "PropID=" followed by the
    // description as given.
    storage->GetValueOrRaise(psDBInit, u"ROLE");
    FAIL() << "found";
  } catch (const EOleException& e) {
    EXPECT_EQ(e.Message, "Esta propriedade não é suportada* PropID=ROLE");
  }
}

}  // namespace
