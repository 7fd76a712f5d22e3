#pragma once
// One pass over a ledger written before its text was kept in Unicode: every
// Zawgyi note, person, category and wallet name becomes Unicode Myanmar, so
// searching and sorting need no conversion of stored rows afterwards.

namespace korvi {

class Db;

// Runs once per ledger file (its user_version records that it ran), inside the
// caller's migration; a ledger already converted is left alone.
void keep_stored_text_in_unicode(Db &db);

}  // namespace korvi
