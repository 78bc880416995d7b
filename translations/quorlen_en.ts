<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>TForm1</name>
    <message>
        <source>Font</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Caption font</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drop files here. Double click a file name to view image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select all</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move a file up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move a file down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy selected file names </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste file names</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File: 0/0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rotate image left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rotate image right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OVERWRITE ORIGINAL FILE with rotated image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GO</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create/continue photo strip pages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restart</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset counter to first file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;P</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset counter back one page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>P&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset counter forward one page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>    View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View image in associated viewer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>    Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text font</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Latest</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>View web file on latest version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Font, single image size in pixels and page size in mm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Border around each photo image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Single</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set page size according to column/img width settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A4 Landscape</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set page size to A4 Landscape</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A4 Portrait</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set page size to A4 portrait</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set page size in mm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photo strip width in mm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photo strip height in mm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Columns</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Columns across the page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Img Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Max size of each photo image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spacer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Space between images</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Force a single row (single image only)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add caption</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add caption to the top of the page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Caption</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resampling filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter used in resizing images</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sharpen after resize</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sharpen the images after resizing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy to clipboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatically copy photo strip when created</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add page number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add a page number using current text font</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Turn photographs upright</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Turn each photograph as its camera recorded it was held</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Background color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photo strip background color</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add background image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add a background image -will be tiled if necessary</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photo strip background image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plain border color </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serial</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use local viewer to view photo strip</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create an image map file with the image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rows/Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Imgs/Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Number of files to process</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text added to each photo image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photo image border:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File: %1/%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This will overwrite an existing file. Continue?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WARNING</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save compiled image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort by name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort by date taken</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort by file date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reverse order</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save, load or reset every setting of the window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save settings...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load settings...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset to defaults</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date taken</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown setting &quot;%1&quot; ignored</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This photograph cannot be turned without encoding it again: it will be saved at quality 90, without its EXIF data.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fill in the size of a paper</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 landscape (%2 x %3 mm)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (%2 x %3 mm)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Screen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 dpi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pages as the screen shows them, or for print at this many dots per inch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print every page of the run</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PDF document</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Relative links in PDF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A saved PDF links the photographs relative to its folder, for sheets shared together with them</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>    Font: %1, %2pt, %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>    %1, %2pt, %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Relative path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Absolute address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Map links</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>How a saved image map links to the photographs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset every setting to its default?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Background picture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> mm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Margin</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Millimetres inside the paper&apos;s edges kept clear, for printers that cannot print to the edge</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sort by rating</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep photographs rated at least...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep photographs with colour label...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Template</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Label each photograph with the template&apos;s fields</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show rating</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stars for each photograph&apos;s rating under its label; rejected ones marked and faded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show colour label</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A swatch of each photograph&apos;s colour labels in its corner</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No stars: all but the rejected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 star</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2 stars</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>3 stars</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>4 stars</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>5 stars</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep photographs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep in the list the photographs rated at least:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not rejected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>rated at least %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Red</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Green</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Blue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Purple</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep in the list the photographs labelled:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>labelled %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None of the %1 photographs is %2: the list is left as it is.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kept %1 of %2 photographs %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (and %1 more)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The photograph is not %1: the list is left as it is.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add photographs...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add folder...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Include subfolders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folders added, dropped or pasted bring the photographs of their subfolders too</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>At least %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 photograph in a subfolder was not added: &quot;Include subfolders&quot; in the list&apos;s menu adds it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 photographs in a subfolder were not added: &quot;Include subfolders&quot; in the list&apos;s menu adds them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 photographs in %2 subfolders were not added: &quot;Include subfolders&quot; in the list&apos;s menu adds them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add photographs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This photograph cannot be written back: its name has no extension to choose a format by.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This photograph cannot be written back: %1 files can be shown but not written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No web browser opened the project&apos;s page. It is at %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quorlen %1: contact sheets of photographs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Messages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Messages...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manual</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About Quorlen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings changed since this page: press GO</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> The manual: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> The licence: %1. The manual: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No program opened the manual. Type %1 in a terminal to read it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copyright 2026 Quorlen maintainers. All rights reserved: Quorlen is its maintainers&apos; own work and is not published under a free software licence.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> and %1 more</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 line named no photograph or folder and was skipped: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 lines named no photograph or folder and were skipped: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fields in braces: {name} {stem} {folder} {serial} {date} {date:%d %b %Y} {filedate} {camera} {lens} {exposure} {aperture} {iso} {focal} {width} {height} {frames} {title} {description} {rating} {colour} {keywords}; \n starts a second line</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save all pages...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save every page of the run, each with its image map and thumbnail, and an index of them</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saving every page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saving the PDF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Printing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancelled: %1 of %2 pages saved, without the index.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saved 1 page with its image map and thumbnail, and the index %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saved %1 pages with their image maps and thumbnails, and the index %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancelled: the PDF %1 was not written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saved %1 pages in the PDF %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancelled: %1 of %2 pages printed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Printed %1 pages.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A run of every page is under way: wait for its end, or cancel it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save all pages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Damaged</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open the index</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photograph</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Problem</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reason</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No program opened the index. It is at %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Starting...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of %2 pages done, %3 of %4 photographs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stopping...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every photograph is whole on its page.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Written in %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Written in %1: %2 files, %3 to %4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Written:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saved 1 page in the PDF %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Printed 1 page.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of %2 pages done, %3 of %4 photographs, in %5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of %2 pages done, %3 of %4 photographs, about %5 left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The image maps link to the photographs by their file names, and the photographs are not all in %1: &quot;Relative path&quot; in Map links gives links that open them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 photograph is damaged or missing from its page:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 photographs are damaged or missing from their pages:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text colour by background</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Under photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On a band</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Label place</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Where the label goes: on the photograph&apos;s lower edge, under it in its cell (the photograph made smaller), or on a translucent band across its foot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text colour by background: each label and the page number in black or white, whichever reads better on what lies under it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grid</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aspect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Justified</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Layout</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Square cells, cells of one ratio, or rows filled edge to edge with every photograph whole</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cells</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The width to height of the cells of an aspect layout; Auto takes the photographs&apos; most common one</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fill</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each photograph fills its cell, cropped about its centre, instead of fitting whole inside it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Film index prints</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Film</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The roll&apos;s film, which a caption names as {film}; its number gives {iso} where the photographs record no speed</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
