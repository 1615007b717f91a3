// The address book store and its records.
#pragma once

// The address book store.
#include "userdata/addressbook/address_book.h"

// The address book's records.
#include "userdata/addressbook/address_records.h"
