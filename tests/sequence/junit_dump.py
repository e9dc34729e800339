#!/usr/bin/env python3
"""Parses a JUnit XML report and prints what CI systems read from it, one item a line:
   suites tests failures skipped
   suite NAME tests failures skipped time
   case NAME classname line time [passed | failed MESSAGE | skipped]
   text TEXT  (a failure's text, line breaks as \\n)"""
import sys
import xml.etree.ElementTree as ET

root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "testsuites", root.tag
print("suites", root.get("tests"), root.get("failures"), root.get("skipped"))
for suite in root.findall("testsuite"):
    print("suite", suite.get("name"), suite.get("tests"), suite.get("failures"), suite.get("skipped"),
          float(suite.get("time")))
    for case in suite.findall("testcase"):
        failure = case.find("failure")
        state = "passed"
        if failure is not None:
            state = "failed " + failure.get("message")
        elif case.find("skipped") is not None:
            state = "skipped"
        print("case", case.get("name"), case.get("classname"), case.get("line"), float(case.get("time")), state)
        if failure is not None:
            print("text", failure.text.replace("\n", "\\n"))
