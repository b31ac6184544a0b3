<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nl_NL">
<context>
    <name>WineFileDialog</name>
    <message>
        <source>Pet files with unusual letters in their names</source>
        <translation>Pet-bestanden met ongewone letters in de naam</translation>
    </message>
    <message>
        <source>Pet files with unusual letters in their names:</source>
        <translation>Pet-bestanden met ongewone letters in de naam:</translation>
    </message>
</context>
</TS>
