#[derive(FromRef)] struct T { b: B }
