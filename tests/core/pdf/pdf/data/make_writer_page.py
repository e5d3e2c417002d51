#!/usr/bin/env python3
# Writes writer_page.docx, a one-page word-processor document of a sol-fa hymn (a bold title, a right-aligned
# reference, a centred italic line, note lines in a monospaced font, a lyrics line with a tab), then has
# LibreOffice Writer export it as writer_page.pdf. Both files are kept in the tree: the tests read the PDF and
# need no office suite. Run: python3 make_writer_page.py (needs soffice on PATH).
import pathlib
import subprocess
import tempfile
import zipfile

HERE = pathlib.Path(__file__).resolve().parent


def run(text, font, size, bold=False, italic=False):
    props = f'<w:rFonts w:ascii="{font}" w:hAnsi="{font}" w:cs="{font}"/>'
    props += '<w:b/>' if bold else ''
    props += '<w:i/>' if italic else ''
    props += f'<w:sz w:val="{size * 2}"/>'
    parts = text.split('\t')
    body = '<w:tab/>'.join(f'<w:t xml:space="preserve">{p}</w:t>' for p in parts)
    return f'<w:r><w:rPr>{props}</w:rPr>{body}</w:r>'


def paragraph(runs, align=None):
    jc = f'<w:pPr><w:jc w:val="{align}"/></w:pPr>' if align else ''
    return f'<w:p>{jc}{"".join(runs)}</w:p>'


BODY = [
    paragraph([run('Cantique 12 : Grâce infinie', 'Liberation Serif', 18, bold=True)]),
    paragraph([run('Do = Sol   4/4', 'Liberation Sans', 10)], align='right'),
    paragraph([run('Pour chœur à quatre voix', 'Liberation Serif', 11, italic=True)], align='center'),
    paragraph([run('| d :r |m :f |s :- |', 'DejaVu Sans Mono', 12)]),
    paragraph([run('| m,:s,|d :r |m :- |', 'DejaVu Sans Mono', 12)]),
    paragraph([run('Grâ-ce\tin-fi-nie, ô Dieu', 'Liberation Sans', 11)]),
]

DOCUMENT = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>'
            + ''.join(BODY)
            + '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/>'
              '<w:pgMar w:top="1134" w:right="1134" w:bottom="1134" w:left="1134"/></w:sectPr>'
              '</w:body></w:document>')
TYPES = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
         '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
         '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
         '<Default Extension="xml" ContentType="application/xml"/>'
         '<Override PartName="/word/document.xml" '
         'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
RELS = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" '
        'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
        'Target="word/document.xml"/></Relationships>')

docx = HERE / 'writer_page.docx'
with zipfile.ZipFile(docx, 'w', zipfile.ZIP_DEFLATED) as archive:
    for name, text in (('[Content_Types].xml', TYPES), ('_rels/.rels', RELS), ('word/document.xml', DOCUMENT)):
        info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        archive.writestr(info, text)
with tempfile.TemporaryDirectory() as profile:
    subprocess.run(['soffice', f'-env:UserInstallation=file://{profile}', '--headless', '--convert-to', 'pdf',
                    '--outdir', str(HERE), str(docx)], check=True, stdout=subprocess.DEVNULL)
