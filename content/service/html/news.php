<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><meta name="viewport" content="width=device-width, initial-scale=1"><title>Quorvanta news</title></head>
<body>
<h1>Quorvanta news</h1>
<p>New question banks in Vietnamese and English: thousands of questions on countries, capitals, currencies, languages, chemical elements and more.</p>
<p>Tin mới: bộ câu hỏi tiếng Việt và tiếng Anh với hàng nghìn câu hỏi về các quốc gia, thủ đô, tiền tệ, ngôn ngữ, nguyên tố hóa học và nhiều chủ đề khác.</p>
</body>
</html>
