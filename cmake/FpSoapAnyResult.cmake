cmake_minimum_required(VERSION 3.25)
# cmake -DSTEM=dir/xx -P FpSoapAnyResult.cmake
# Two adjustments of the generated code to the services' reading rules:
# - the reader of a response class takes its result from the first child element whatever its
#   name (xxC.cpp: the element name passed to the result's reader becomes NULL);
# - a client call reads the response element of its own operation only, so an answer for
#   another operation fails the call instead of reading as an empty success (xxClient.cpp);
# - with -DTRACE=ON (the client's bindings), each class instantiation and each object entered
#   under a message id writes its TEST-level trace record (masterdata/soap_binding_trace.h).
file(READ ${STEM}C.cpp text)
string(REGEX REPLACE "[(]soap, \"[A-Za-z0-9]+Return\", &a->impl__"
                     "(soap, NULL, &a->impl__" text "${text}")
string(REGEX REPLACE "[(]soap, \"[A-Za-z0-9]+Return\", [(]char[*][*][)]&a->impl__"
                     "(soap, NULL, (char**)&a->impl__" text "${text}")
if(TRACE)
    string(REGEX REPLACE
           "DBGLOG[(]TEST, SOAP_MESSAGE[(]fdebug, \"soap_instantiate_([A-Za-z0-9_]+)[(][^;]*;"
           "fpSoapTraceInstantiate(\"\\1\", n, type, arrayType);" text "${text}")
    string(REPLACE "soap_id_enter(soap, soap->id, " "fpSoapIdEnter(soap, soap->id, "
                   text "${text}")
    string(PREPEND text "#include \"masterdata/soap_binding_trace.h\"\n")
endif()
file(WRITE ${STEM}C.cpp "${text}")

if(NOT EXISTS ${STEM}Client.cpp)
    return()
endif()
file(READ ${STEM}Client.cpp text)
set(out "")
set(marker "out.soap_get(soap, \"\", NULL);")
while(TRUE)
    string(REGEX MATCH "soap_recv_impl__([A-Za-z0-9]+)[(]struct soap [*]soap, impl__" hit
           "${text}")
    if(NOT hit)
        break()
    endif()
    set(op ${CMAKE_MATCH_1})
    string(FIND "${text}" "${hit}" at)
    string(FIND "${text}" "${marker}" m)
    if(m LESS at)
        message(FATAL_ERROR "unexpected layout of ${STEM}Client.cpp")
    endif()
    string(LENGTH "${marker}" mlen)
    string(SUBSTRING "${text}" 0 ${m} head)
    math(EXPR rest "${m} + ${mlen}")
    string(SUBSTRING "${text}" ${rest} -1 text)
    string(REPLACE "soap_recv_impl__" "soap_recv_impl_\$_" head "${head}")
    string(APPEND out "${head}out.soap_get(soap, \"impl:${op}Response\", NULL);")
endwhile()
string(APPEND out "${text}")
string(REPLACE "soap_recv_impl_\$_" "soap_recv_impl__" out "${out}")
file(WRITE ${STEM}Client.cpp "${out}")
