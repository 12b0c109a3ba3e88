"""Checks a SOAP 1.1 rpc/encoded request of the master-data client.

Usage: request_check.py FILE OPERATION NAME=TYPE... Each NAME=TYPE names a child of the
operation element in order with its xsi:type (xsd:string, impl:XMLData ...); NAME=array:ITEM:N
names an encoded array of N items of impl:ITEM. Exits 1 with a message when anything differs.
"""
import sys
import xml.etree.ElementTree as ET

ENV = "http://schemas.xmlsoap.org/soap/envelope/"
ENC = "http://schemas.xmlsoap.org/soap/encoding/"
XSI = "http://www.w3.org/2001/XMLSchema-instance"

path, operation, *children = sys.argv[1:]
root = ET.parse(path).getroot()
ns_map = {}
for event, item in ET.iterparse(path, events=["start-ns"]):
    ns_map[item[0]] = item[1]


def qname_uri(text):
    prefix, _, local = text.partition(":")
    return ns_map.get(prefix), local


def fail(message):
    print(message)
    sys.exit(1)


if root.tag != "{%s}Envelope" % ENV:
    fail("root is " + root.tag)
body = root.find("{%s}Body" % ENV)
op = list(body)[0]
impl = ns_map.get("impl")
if op.tag != "{%s}%s" % (impl, operation):
    fail("operation is " + op.tag)
# The encoding style may stand on the Body, whose scope holds the operation element.
if ENC not in (op.get("{%s}encodingStyle" % ENV), body.get("{%s}encodingStyle" % ENV)):
    fail("no encodingStyle over the operation")
if op.get("{%s}type" % XSI) is not None:
    fail("the operation carries an xsi:type")
got = list(op)
if len(got) != len(children):
    fail("children %s" % [c.tag for c in got])
for element, wanted in zip(got, children):
    name, xtype = wanted.split("=")
    if element.tag != name:
        fail("child %s where %s was expected" % (element.tag, name))
    if xtype.startswith("array:"):
        _, item_type, count = xtype.split(":")
        count = int(count)
        xtype = element.get("{%s}type" % XSI)
        if xtype is not None and qname_uri(xtype) != (ENC, "Array"):
            fail(name + " is typed " + xtype)
        if element.get("{%s}offset" % ENC) != "[0]":
            fail(name + " has offset " + str(element.get("{%s}offset" % ENC)))
        at = element.get("{%s}arrayType" % ENC)
        if qname_uri(at.split("[")[0]) != (impl, item_type) or not at.endswith("[%d]" % count):
            fail(name + " has arrayType " + str(at))
        items = list(element)
        if len(items) != count:
            fail("%d items" % len(items))
        for it in items:
            if it.tag != "item" or qname_uri(it.get("{%s}type" % XSI)) != (impl, item_type):
                fail("item " + it.tag + " " + str(it.get("{%s}type" % XSI)))
        continue
    prefix, local = xtype.split(":")
    uri = impl if prefix == "impl" else "http://www.w3.org/2001/XMLSchema"
    if qname_uri(element.get("{%s}type" % XSI) or "") != (uri, local):
        fail("%s has xsi:type %s" % (name, element.get("{%s}type" % XSI)))
print("ok")
