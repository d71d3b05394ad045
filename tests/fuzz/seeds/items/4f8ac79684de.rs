#[derive(FromRequest)]
#[from_request(via[Json])]
struct KeywordWithBrackets;
