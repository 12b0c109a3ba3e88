# cmake -DFILE=xxC.cpp -P FpSoapAnyResult.cmake
# The reader of a response class takes its result from the first child element whatever its
# name: the element name passed to the result's reader becomes NULL (any name).
file(READ ${FILE} text)
string(REGEX REPLACE "[(]soap, \"[A-Za-z0-9]+Return\", &a->impl__"
                     "(soap, NULL, &a->impl__" text "${text}")
string(REGEX REPLACE "[(]soap, \"[A-Za-z0-9]+Return\", [(]char[*][*][)]&a->impl__"
                     "(soap, NULL, (char**)&a->impl__" text "${text}")
file(WRITE ${FILE} "${text}")
