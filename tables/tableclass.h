#ifndef FWR_TABLES_TABLECLASS_H
#define FWR_TABLES_TABLECLASS_H

#include "common/hintent/hintent.h"

// What every table class declares beside its schema: the default
// constructor (defined in the class's source file, it names the table and
// declares the members with their defaults), the copy constructor, the
// destructor, clone (a deep copy of this record) and create (a new default
// record). Used as the first line of the class body.
#define FWR_TABLE_CLASS(T)                                                    \
public:                                                                       \
    T();                                                                      \
    T(const T &other) : CHIntentInheritor(other) {}                           \
    ~T() override {}                                                          \
    T &operator=(const T &other)                                              \
    {                                                                         \
        CHIntentInheritor::operator=(other);                                  \
        return *this;                                                         \
    }                                                                         \
    CHIntent *clone() const override { return new T(*this); }                 \
    CHIntent *create() const override { return new T(); }                     \
                                                                              \
private:

#endif
